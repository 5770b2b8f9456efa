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

void JsonWriter::biguint(const BigUint& value) {
  require_non_negative(value);
  begin_array();
  const auto limbs = value.limbs();
  for (std::size_t i = 0; i < limbs.size(); ++i) {
    u64(static_cast<std::uint32_t>(limbs[i]));
    const auto high = static_cast<std::uint32_t>(limbs[i] >> 32);
    // The top limb's high half is omitted when zero, which keeps the digit list minimal.
    if (high != 0 || i + 1 < limbs.size()) u64(high);
  }
  end_array();
}

}  // namespace talix::forms
