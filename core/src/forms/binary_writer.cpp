#include "forms/binary_writer.hpp"

#include "fault/fault.hpp"

namespace talix::forms {

void BinaryWriter::put(std::uint64_t value, std::size_t byte_count) {
  if (out_.data() != nullptr) {
    // The sizing pass walked the same fields, so running past the buffer is a bug in a walk.
    if (size_ + byte_count > out_.size()) throw InternalFault("binary writer ran past its sized buffer");
    for (std::size_t i = 0; i < byte_count; ++i) out_[size_ + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  size_ += byte_count;
}

void BinaryWriter::u64(std::uint64_t value) { put(value, 8); }

void BinaryWriter::tag(bool present) { put(present ? 1 : 0, 1); }

void BinaryWriter::biguint(const BigUint& value) {
  require_non_negative(value);
  const std::size_t digit_count = value.digit32_count();
  put(digit_count, 8);
  if (out_.data() == nullptr) {
    size_ += 4 * digit_count;
    return;
  }
  const auto limbs = value.limbs();
  for (std::size_t i = 0; i < limbs.size(); ++i) {
    const bool high_half_written = 2 * i + 1 < digit_count;
    put(limbs[i], high_half_written ? 8 : 4);
  }
}

}  // namespace talix::forms
