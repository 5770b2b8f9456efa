#include "forms/json_writer.hpp"

#include <array>
#include <charconv>

namespace talix::forms {

void JsonWriter::put(char c) {
  if (out_ != nullptr) out_->push_back(c);
  ++size_;
}

void JsonWriter::put(std::string_view text) {
  if (out_ != nullptr) out_->append(text);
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

void JsonWriter::biguint(const BigUint& value) {
  require_non_negative(value);
  separate();
  first_in_container_ = false;
  if (out_ == nullptr) {
    size_ += biguint_length(value);
    return;
  }
  // Written straight into the string's storage: at an upper bound of its length, trimmed after,
  // where the reserved room holds that bound, and otherwise at its exact length, so that storage
  // sized by a counting pass is never outgrown.
  const std::size_t start = out_->size();
  const std::size_t bound = max_biguint_length(value);
  const std::size_t room = out_->capacity() - start;
  out_->resize_and_overwrite(start + (room >= bound ? bound : biguint_length(value)), [&](char* text, std::size_t) {
    char* end = text + start;
    *end++ = '[';
    bool first = true;
    for_each_digit32(value, [&](std::uint32_t digit) {
      if (!first) *end++ = ',';
      first = false;
      end = std::to_chars(end, end + kMaxDigitLength, digit).ptr;
    });
    *end++ = ']';
    // The written end, not the size argument: g++ 12's library passes the grown capacity there.
    return static_cast<std::size_t>(end - text);
  });
  size_ += out_->size() - start;
}

std::size_t JsonWriter::max_biguint_length(const BigUint& value) noexcept {
  return 2 + 2 * value.limbs().size() * (kMaxDigitLength + 1);
}

}  // namespace talix::forms
