#pragma once
// A pull reader over simdjson On-Demand for untrusted JSON. It walks the document once, in order;
// every failure is recorded once (the first one wins) with the text and " at line L column C", the
// position where reading stopped, and the read functions then return false up to the caller.

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/compact_cursor.hpp"
#include "forms/form_error.hpp"

namespace talix::forms {

using JsonValue = simdjson::ondemand::value;

// Containers nested deeper than this are refused ("recursion limit exceeded").
inline constexpr std::size_t kMaxJsonNesting = 128;

class JsonReader;

// Parses json, hands the root value to read_root and then requires that only whitespace follows.
// A root that is neither an object nor an array is refused as "invalid type: ..., expected " and
// root_expected. Returns the first error, if any; content says whether its text may quote the document.
[[nodiscard]] std::optional<JsonError> read_json_document(
    std::string_view json, std::string_view root_expected,
    const std::function<bool(JsonReader& reader, JsonValue& root)>& read_root,
    ContentInErrors content = ContentInErrors::Quoted);

// The layout of a plain record (object by key or array by position).
struct StructShape {
  std::string_view name;                // e.g. "Ciphertext"
  std::span<const std::string_view> keys;  // in stored order
  std::span<const bool> required;       // per key, for the object form; the array form needs all
};

class JsonReader {
 public:
  // text is the document as given; parsed is the padded copy that document iterates over, followed
  // by simdjson's zeroed padding.
  JsonReader(simdjson::ondemand::document& document, std::string_view text, const char* parsed,
             ContentInErrors content) noexcept
      : document_(document), text_(text), parsed_(parsed), content_(content) {}
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  // Records message with the current position; returns false.
  bool fail(std::string_view message);
  // Records message with the position just after location (the end of an offending token).
  bool fail_after(std::string_view token, std::string_view message);
  // Records simdjson's own text for error; returns false. Returns true for SUCCESS.
  bool check(simdjson::error_code error);
  // Records "invalid type: <what value is>, expected <expected>"; returns false.
  bool invalid_type(JsonValue& value, std::string_view expected);
  [[nodiscard]] bool failed() const noexcept { return error_.has_value(); }
  [[nodiscard]] std::optional<JsonError> take_error() { return std::move(error_); }
  // Whether messages may quote values from the document; otherwise they name only their kind.
  [[nodiscard]] bool quotes_content() const noexcept { return content_ == ContentInErrors::Quoted; }

  // The JSON kind of value (object, array, string, ...).
  [[nodiscard]] bool kind(JsonValue& value, simdjson::ondemand::json_type& out);
  // An unsigned integer not above max; -1, 1.5, 2^64 and strings fail with "invalid value" or
  // "invalid type" texts naming expected ("u64", "u32").
  [[nodiscard]] bool u64(JsonValue& value, std::uint64_t& out, std::string_view expected = "u64",
                         std::uint64_t max = UINT64_MAX);
  // The elements of an array value, each an unsigned 32-bit integer, into out (cleared first). The
  // same values and, for a malformed array, the same error at the same position as u64(element,
  // "u32", UINT32_MAX) on each element. value must be an array (its kind already read).
  [[nodiscard]] bool u32_array(JsonValue& value, DigitBuffer& out);
  // null as absent, otherwise an unsigned 64-bit integer.
  [[nodiscard]] bool optional_u64(JsonValue& value, std::optional<std::uint64_t>& out);
  // Whether value is null; a null is consumed, anything else is left for the caller.
  [[nodiscard]] bool is_null(JsonValue& value, bool& null);
  // Consumes any value, checking its syntax all the way down.
  [[nodiscard]] bool skip(JsonValue& value);

  // Calls on_field(key, value) -> bool for each member of an object value, keys unescaped.
  template <class OnField>
  [[nodiscard]] bool for_each_field(JsonValue& value, OnField&& on_field);
  // Calls on_element(index, value) -> bool for each element of an array value; counts them in count.
  template <class OnElement>
  [[nodiscard]] bool for_each_element(JsonValue& value, std::size_t& count, OnElement&& on_element);

  // Reads an array of exactly count values: a short one fails with "invalid length N, expected " and
  // expected, a long one with "trailing characters". read_element(index, value) -> bool reads one.
  template <class ReadElement>
  [[nodiscard]] bool read_tuple(JsonValue& value, std::size_t count, std::string_view expected,
                                ReadElement&& read_element);

  // Reads a plain record: an object (unknown keys skipped, a repeated key refused, required keys
  // checked) or an array holding every field in order. read_field(index, value) -> bool reads one.
  template <class ReadField>
  [[nodiscard]] bool read_struct(JsonValue& value, const StructShape& shape, ReadField&& read_field);

  // A scratch buffer for big-integer digits, reused across the document.
  [[nodiscard]] DigitBuffer& digit_scratch() noexcept { return digits_; }

 private:
  [[nodiscard]] std::size_t position();

  simdjson::ondemand::document& document_;
  std::string_view text_;
  const char* parsed_;
  ContentInErrors content_;
  std::optional<JsonError> error_;
  DigitBuffer digits_;
};

// Rust-style quoting of a text for messages: "x", with \" \\ \n \r \t and \u{..} escapes.
[[nodiscard]] std::string quoted(std::string_view text);

template <class OnField>
bool JsonReader::for_each_field(JsonValue& value, OnField&& on_field) {
  simdjson::ondemand::object object;
  if (!check(value.get_object().get(object))) return false;
  for (auto member : object) {
    simdjson::ondemand::field field;
    if (!check(std::move(member).get(field))) return false;
    std::string_view key;
    if (!check(field.unescaped_key().get(key))) return false;
    if (!on_field(key, field.value())) return false;
  }
  return true;
}

template <class OnElement>
bool JsonReader::for_each_element(JsonValue& value, std::size_t& count, OnElement&& on_element) {
  simdjson::ondemand::array array;
  count = 0;
  if (!check(value.get_array().get(array))) return false;
  for (auto item : array) {
    JsonValue element;
    if (!check(std::move(item).get(element))) return false;
    if (!on_element(count, element)) return false;
    ++count;
  }
  return true;
}

template <class ReadElement>
bool JsonReader::read_tuple(JsonValue& value, std::size_t count, std::string_view expected,
                            ReadElement&& read_element) {
  simdjson::ondemand::json_type type{};
  if (!kind(value, type)) return false;
  if (type != simdjson::ondemand::json_type::array) return invalid_type(value, expected);
  std::size_t found = 0;
  const bool complete = for_each_element(value, found, [&](std::size_t index, JsonValue& element) {
    if (index >= count) return fail("trailing characters");
    return read_element(index, element);
  });
  if (!complete) return false;
  if (found < count) {
    return fail("invalid length " + std::to_string(found) + ", expected " + std::string(expected));
  }
  return true;
}

template <class ReadField>
bool JsonReader::read_struct(JsonValue& value, const StructShape& shape, ReadField&& read_field) {
  simdjson::ondemand::json_type type{};
  if (!kind(value, type)) return false;
  const std::size_t field_count = shape.keys.size();
  if (type == simdjson::ondemand::json_type::object) {
    std::array<bool, 8> seen{};
    const bool complete = for_each_field(value, [&](std::string_view key, JsonValue& member) {
      std::size_t index = 0;
      while (index < field_count && shape.keys[index] != key) ++index;
      if (index == field_count) return skip(member);
      if (seen[index]) return fail("duplicate field `" + std::string(key) + "`");
      seen[index] = true;
      return read_field(index, member);
    });
    if (!complete) return false;
    for (std::size_t index = 0; index < field_count; ++index) {
      if (shape.required[index] && !seen[index]) return fail("missing field `" + std::string(shape.keys[index]) + "`");
    }
    return true;
  }
  if (type == simdjson::ondemand::json_type::array) {
    std::size_t count = 0;
    const bool complete = for_each_element(value, count, [&](std::size_t index, JsonValue& element) {
      if (index >= field_count) return fail("trailing characters");
      return read_field(index, element);
    });
    if (!complete) return false;
    if (count < field_count) {
      return fail("invalid length " + std::to_string(count) + ", expected struct " + std::string(shape.name) +
                  " with " + std::to_string(field_count) + (field_count == 1 ? " element" : " elements"));
    }
    return true;
  }
  return invalid_type(value, "struct " + std::string(shape.name));
}

}  // namespace talix::forms
