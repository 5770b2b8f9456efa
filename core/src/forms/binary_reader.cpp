#include "forms/binary_reader.hpp"

#include <gmp.h>

#include <algorithm>

namespace talix::forms {

namespace {
std::uint64_t load_le(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}
}  // namespace

bool BinaryReader::fail(std::string message) {
  if (!error_) error_ = BinaryError{std::move(message)};
  return false;
}

std::optional<std::span<const std::uint8_t>> BinaryReader::take(std::size_t count) {
  if (error_) return std::nullopt;
  if (count > bytes_.size() - position_) {
    fail("io error: unexpected end of file");
    return std::nullopt;
  }
  const auto taken = bytes_.subspan(position_, count);
  position_ += count;
  return taken;
}

bool BinaryReader::u64(std::uint64_t& out) {
  const auto bytes = take(8);
  if (!bytes) return false;
  out = load_le(*bytes);
  return true;
}

bool BinaryReader::tag(bool& present) {
  const auto bytes = take(1);
  if (!bytes) return false;
  const std::uint8_t byte = (*bytes)[0];
  if (byte > 1) {
    // A damaged length can shift the reading into the key's digits, so the byte may be one of them.
    return fail(std::string("tag for enum is not valid, found ") +
                (content_ == ContentInErrors::Quoted ? std::to_string(byte) : "a byte above 1"));
  }
  present = byte == 1;
  return true;
}

bool BinaryReader::biguint(BigUint& out) {
  std::uint64_t digit_count = 0;
  if (!u64(digit_count)) return false;
  // A forged count cannot make us allocate: the digits must all be present before any storage is
  // taken, so the allocation is bounded by the input's own size.
  if (digit_count > (bytes_.size() - position_) / 4) return fail("io error: unexpected end of file");
  const auto digits = *take(4 * digit_count);
  const std::size_t limb_count = (digit_count + 1) / 2;
  if (limb_count == 0) {
    mpz_set_ui(out.get(), 0);
    return true;
  }
  mp_limb_t* limbs = mpz_limbs_write(out.get(), static_cast<mp_size_t>(limb_count));
  for (std::size_t i = 0; i < limb_count; ++i) {
    const std::size_t width = std::min<std::size_t>(8, digits.size() - 8 * i);
    limbs[i] = load_le(digits.subspan(8 * i, width));
  }
  // Normalises the size, dropping zero limbs at the top (a non-minimal digit list is accepted).
  mpz_limbs_finish(out.get(), static_cast<mp_size_t>(limb_count));
  return true;
}

}  // namespace talix::forms
