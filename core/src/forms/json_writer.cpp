#include "forms/json_writer.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include "fault/fault.hpp"

namespace talix::forms {

void JsonWriter::put(char c) { put(std::string_view(&c, 1)); }

void JsonWriter::put(std::string_view text) {
  if (out_.data() != nullptr) {
    // Storage is sized by a counting walk or by an upper bound: running past it is a bug in a walk.
    if (out_.size() - size_ < text.size()) throw InternalFault("JSON writer ran past its sized buffer");
    std::memcpy(out_.data() + size_, text.data(), text.size());
  }
  size_ += text.size();
}

void JsonWriter::separate() {
  if (!first_in_container_) put(',');
}

void JsonWriter::begin_object() {
  separate();
  put('{');
  first_in_container_ = true;
}

void JsonWriter::end_object() {
  put('}');
  first_in_container_ = false;
}

void JsonWriter::begin_array() {
  separate();
  put('[');
  first_in_container_ = true;
}

void JsonWriter::end_array() {
  put(']');
  first_in_container_ = false;
}

void JsonWriter::key(std::string_view name) {
  separate();
  put('"');
  put(name);
  put("\":");
  first_in_container_ = true;
}

void JsonWriter::u64(std::uint64_t value) {
  separate();
  std::array<char, 20> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  put(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
  first_in_container_ = false;
}

void JsonWriter::null() {
  separate();
  put("null");
  first_in_container_ = false;
}

namespace {

// Characters of the largest 32-bit digit, 4294967295.
constexpr std::size_t kMaxDigitLength = 10;

// Calls visit(digit) for each digit of the minimal base-2^32 digit array, least significant first.
template <class Visit>
void for_each_digit32(const BigUint& value, Visit&& visit) {
  const auto limbs = value.limbs();
  for (std::size_t i = 0; i < limbs.size(); ++i) {
    visit(static_cast<std::uint32_t>(limbs[i]));
    const auto high = static_cast<std::uint32_t>(limbs[i] >> 32);
    // The top limb's high half is omitted when zero, which keeps the digit list minimal.
    if (high != 0 || i + 1 < limbs.size()) visit(high);
  }
}

// The eight decimal digits of value < 10^8, most significant first, as the bytes of a word in
// memory order. The halves, then the pairs, then the single digits are split side by side in
// lanes of the word, by multiplications in place of divisions; no lane overflows into the next.
std::uint64_t eight_digit_text(std::uint32_t value) {
  const std::uint64_t halves = value / 10000 | std::uint64_t{value % 10000} << 32;
  const std::uint64_t hundreds = (halves * 5243 >> 19) & 0x0000007F0000007F;  // x / 100 for x < 10^4
  const std::uint64_t pairs = hundreds | (halves - hundreds * 100) << 16;
  const std::uint64_t tens = (pairs * 103 >> 10) & 0x000F000F000F000F;  // x / 10 for x < 100
  const std::uint64_t digits = tens | (pairs - tens * 10) << 8;
  const std::uint64_t text = digits + 0x3030303030303030;
  if constexpr (std::endian::native == std::endian::big) return std::byteswap(text);
  return text;
}

std::size_t decimal_width(std::uint32_t digit) {
  std::size_t width = 1;
  for (std::uint64_t bound = 10; digit >= bound; bound *= 10) ++width;
  return width;
}

// The exact length of the digit array's text, brackets and commas included.
std::size_t biguint_length(const BigUint& value) {
  std::size_t digits = 0;
  std::size_t length = 2;
  for_each_digit32(value, [&](std::uint32_t digit) {
    length += decimal_width(digit);
    ++digits;
  });
  return digits == 0 ? length : length + digits - 1;
}

}  // namespace

// Nearly every digit of a residue has nine or ten decimal digits: those take one division and one
// eight-digit word, the rest the library's conversion.
char* write_digit_decimal(char* out, std::uint32_t digit) noexcept {
  constexpr std::uint32_t kEightDigits = 100'000'000;
  if (digit < kEightDigits) return std::to_chars(out, out + kMaxDigitLength, digit).ptr;
  const std::uint32_t head = digit / kEightDigits;  // 1 to 42
  if (head >= 10) *out++ = static_cast<char>('0' + head / 10);
  *out++ = static_cast<char>('0' + head % 10);
  const std::uint64_t tail = eight_digit_text(digit % kEightDigits);
  std::memcpy(out, &tail, sizeof tail);
  return out + sizeof tail;
}

void JsonWriter::biguint(const BigUint& value) {
  require_non_negative(value);
  separate();
  first_in_container_ = false;
  if (out_.data() == nullptr) {
    size_ += biguint_length(value);
    return;
  }
  // Written straight into the storage, digit by digit, once the room left is known to hold the
  // text: by its upper bound where the storage was sized by one, otherwise by its exact length.
  const std::size_t room = out_.size() - size_;
  if (room < max_biguint_length(value) && room < biguint_length(value)) {
    throw InternalFault("JSON writer ran past its sized buffer");
  }
  char* const start = out_.data() + size_;
  char* end = start;
  *end++ = '[';
  bool first = true;
  for_each_digit32(value, [&](std::uint32_t digit) {
    if (!first) *end++ = ',';
    first = false;
    end = write_digit_decimal(end, digit);
  });
  *end++ = ']';
  size_ += static_cast<std::size_t>(end - start);
}

std::size_t JsonWriter::max_biguint_length(const BigUint& value) noexcept {
  return 2 + 2 * value.limbs().size() * (kMaxDigitLength + 1);
}

}  // namespace talix::forms
