#include "forms/binary_writer.hpp"

#include <bit>
#include <cstring>

#include "fault/fault.hpp"

namespace talix::forms {

// The document is little-endian, as the machine holds its words: values are copied as they are.
static_assert(std::endian::native == std::endian::little && sizeof(mp_limb_t) == 8);

void BinaryWriter::put(std::uint64_t value, std::size_t byte_count) {
  put_bytes(std::as_bytes(std::span(&value, 1)).first(byte_count));
}

void BinaryWriter::put_bytes(std::span<const std::byte> bytes) {
  if (out_.data() != nullptr && !bytes.empty()) {
    // The sizing pass walked the same fields, so running past the buffer is a bug in a walk.
    if (size_ + bytes.size() > out_.size()) throw InternalFault("binary writer ran past its sized buffer");
    std::memcpy(out_.data() + size_, bytes.data(), bytes.size());
  }
  size_ += bytes.size();
}

void BinaryWriter::u64(std::uint64_t value) { put(value, 8); }

void BinaryWriter::tag(bool present) { put(present ? 1 : 0, 1); }

void BinaryWriter::biguint(const BigUint& value) {
  require_non_negative(value);
  const std::size_t digit_count = value.digit32_count();
  put(digit_count, 8);
  // A limb holds its two digits low one first, so the digits are the limbs' first 4 * digit_count bytes.
  put_bytes(std::as_bytes(value.limbs()).first(4 * digit_count));
}

}  // namespace talix::forms
