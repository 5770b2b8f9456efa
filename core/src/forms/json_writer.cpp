#include "forms/json_writer.hpp"

#include <array>
#include <charconv>

namespace talix::forms {

namespace {
void append_decimal(std::string& out, std::uint64_t value) {
  std::array<char, 20> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  out.append(text.data(), end);
}
}  // namespace

void JsonWriter::separate() {
  if (!first_in_container_) out_.push_back(',');
}

void JsonWriter::begin_object() {
  separate();
  out_.push_back('{');
  first_in_container_ = true;
}

void JsonWriter::end_object() {
  out_.push_back('}');
  first_in_container_ = false;
}

void JsonWriter::begin_array() {
  separate();
  out_.push_back('[');
  first_in_container_ = true;
}

void JsonWriter::end_array() {
  out_.push_back(']');
  first_in_container_ = false;
}

void JsonWriter::key(std::string_view name) {
  separate();
  out_.push_back('"');
  out_.append(name);
  out_.append("\":");
  first_in_container_ = true;
}

void JsonWriter::u64(std::uint64_t value) {
  separate();
  append_decimal(out_, value);
  first_in_container_ = false;
}

void JsonWriter::null() {
  separate();
  out_.append("null");
  first_in_container_ = false;
}

void JsonWriter::biguint(const BigUint& value) {
  separate();
  const auto limbs = value.limbs();
  // Written straight into the string's storage: per digit at most ten characters and a comma.
  const std::size_t start = out_.size();
  out_.resize_and_overwrite(start + max_biguint_length(value), [&](char* text, std::size_t) {
    char* end = text + start;
    *end++ = '[';
    for (std::size_t i = 0; i < limbs.size(); ++i) {
      if (i > 0) *end++ = ',';
      end = std::to_chars(end, end + kMaxDigitLength, static_cast<std::uint32_t>(limbs[i])).ptr;
      const auto high = static_cast<std::uint32_t>(limbs[i] >> 32);
      // The top limb's high half is omitted when zero, which keeps the digit list minimal.
      if (high != 0 || i + 1 < limbs.size()) {
        *end++ = ',';
        end = std::to_chars(end, end + kMaxDigitLength, high).ptr;
      }
    }
    *end++ = ']';
    return static_cast<std::size_t>(end - text);
  });
  first_in_container_ = false;
}

std::size_t JsonWriter::max_biguint_length(const BigUint& value) noexcept {
  return 2 + 2 * value.limbs().size() * (kMaxDigitLength + 1);
}

}  // namespace talix::forms
