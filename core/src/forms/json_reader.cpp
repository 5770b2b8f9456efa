#include "forms/json_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace talix::forms {

namespace {

using simdjson::ondemand::json_type;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view token) {
  const auto end = token.find_last_not_of(" \t\r\n");
  return end == std::string_view::npos ? std::string_view{} : token.substr(0, end + 1);
}

// Consumes the digits of an integer without leading zeros: 0 | [1-9][0-9]*.
bool consume_integer_digits(std::string_view& text) {
  if (text.empty() || !is_digit(text.front())) return false;
  if (text.front() == '0') {
    text.remove_prefix(1);
    return true;
  }
  while (!text.empty() && is_digit(text.front())) text.remove_prefix(1);
  return true;
}

bool consume_digits(std::string_view& text) {
  if (text.empty() || !is_digit(text.front())) return false;
  while (!text.empty() && is_digit(text.front())) text.remove_prefix(1);
  return true;
}

// -?(0|[1-9][0-9]*): a JSON integer of any size.
bool is_integer_text(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return consume_integer_digits(text) && text.empty();
}

// A non-negative JSON integer of at most 19 digits, which always fits 64 bits.
bool is_short_plain_unsigned(std::string_view text) {
  if (text.empty() || text.size() > 19 || (text.front() == '0' && text.size() > 1)) return false;
  return std::ranges::all_of(text, is_digit);
}

// The JSON number grammar: an integer part, an optional fraction, an optional exponent.
bool is_number_text(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (!consume_integer_digits(text)) return false;
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    if (!consume_digits(text)) return false;
  }
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (!consume_digits(text)) return false;
  }
  return text.empty();
}

// A double as a reader would show it: shortest round-trip digits, with ".0" on whole numbers.
std::string float_text(double value) {
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  std::string out(text.data(), end);
  if (out.find_first_of(".eni") == std::string::npos) out += ".0";
  return out;
}

// How often c occurs in text, by memchr: documents hold few brackets among many digits.
std::size_t count_of(char c, std::string_view text) {
  std::size_t count = 0;
  const char* rest = text.data();
  const char* const end = text.data() + text.size();
  while (const void* found = std::memchr(rest, c, static_cast<std::size_t>(end - rest))) {
    ++count;
    rest = static_cast<const char*>(found) + 1;
  }
  return count;
}

// The offset of the first bracket nested deeper than kMaxJsonNesting, if any. Strings are skipped
// with their escapes, as the tokenizer does, so brackets inside strings do not count.
std::optional<std::size_t> find_excess_nesting(std::string_view text) {
  // Too few opening brackets to nest that deep: the usual case, decided by a fast count.
  if (count_of('[', text) + count_of('{', text) <= kMaxJsonNesting) return std::nullopt;
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonNesting) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

// Where the tokenizer stopped for the errors it finds before any value is read: the first raw
// control character inside a string, or the end of the text for a string never closed.
std::size_t tokenizer_error_offset(std::string_view text, simdjson::error_code error) {
  if (error == simdjson::UNCLOSED_STRING) return text.size();
  if (error != simdjson::UNESCAPED_CHARS) return 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!in_string) {
      in_string = c == '"';
    } else if (c == '\\') {
      ++i;
    } else if (c == '"') {
      in_string = false;
    } else if (c < 0x20) {
      return i;
    }
  }
  return 0;
}

// An integer token as messages show it: "integer `-5`", or "integer" when content is withheld.
std::string integer_text(const JsonReader& reader, std::string_view raw) {
  return reader.quotes_content() ? "integer `" + std::string(raw) + "`" : std::string("integer");
}

std::string with_position(std::string_view message, std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  return std::string(message) + " at line " + std::to_string(line) + " column " +
         std::to_string(offset - line_start + 1);
}

// Describes any value (a document root or a member) as "string \"abc\"", "integer `5`", "map", ...,
// or by its kind alone ("string", "integer") when the reader withholds the document's content.
// Returns nothing when the value itself is malformed; reader then holds the syntax error.
// For a number, token is set to its text so that the error can point just after it (other scalars
// are consumed by describing them, so the reader is already past them).
template <class Node>
std::optional<std::string> describe(JsonReader& reader, Node& node, std::string_view& token) {
  json_type type{};
  if (!reader.check(node.type().get(type))) return std::nullopt;
  switch (type) {
    case json_type::object:
      return "map";
    case json_type::array:
      return "sequence";
    case json_type::string: {
      std::string_view text;
      if (!reader.check(node.get_string().get(text))) return std::nullopt;
      return reader.quotes_content() ? "string " + quoted(text) : std::string("string");
    }
    case json_type::boolean: {
      bool flag = false;
      if (!reader.check(node.get_bool().get(flag))) return std::nullopt;
      if (!reader.quotes_content()) return "boolean";
      return flag ? "boolean `true`" : "boolean `false`";
    }
    case json_type::null: {
      bool null = false;
      if (!reader.check(node.is_null().get(null))) return std::nullopt;
      if (!null) {
        reader.check(simdjson::N_ATOM_ERROR);
        return std::nullopt;
      }
      return "null";
    }
    case json_type::number: {
      std::string_view raw;
      if (!reader.check(simdjson::simdjson_result<std::string_view>(node.raw_json_token()).get(raw))) {
        return std::nullopt;
      }
      raw = trim(raw);
      token = raw;
      if (is_integer_text(raw)) return integer_text(reader, raw);
      double value = 0;
      if (!is_number_text(raw)) {
        reader.check(simdjson::NUMBER_ERROR);
        return std::nullopt;
      }
      if (!reader.check(node.get_double().get(value))) return std::nullopt;
      return reader.quotes_content() ? "floating point `" + float_text(value) + "`" : std::string("floating point");
    }
  }
  reader.check(simdjson::TAPE_ERROR);
  return std::nullopt;
}

template <class Node>
bool refuse_type(JsonReader& reader, Node& node, std::string_view expected) {
  std::string_view token;
  const auto found = describe(reader, node, token);
  if (!found) return false;
  const std::string message = "invalid type: " + *found + ", expected " + std::string(expected);
  return token.empty() ? reader.fail(message) : reader.fail_after(token, message);
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          std::array<char, 8> hex{};
          const auto end = std::to_chars(hex.data(), hex.data() + hex.size(), static_cast<unsigned>(c), 16).ptr;
          out += "\\u{" + std::string(hex.data(), end) + "}";
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::optional<JsonError> read_json_document(std::string_view json, std::string_view root_expected,
                                            const std::function<bool(JsonReader&, JsonValue&)>& read_root,
                                            ContentInErrors content) {
  if (const auto excess = find_excess_nesting(json)) {
    return JsonError{with_position("recursion limit exceeded", json, *excess)};
  }
  const PaddedText padded(json);
  simdjson::ondemand::parser parser;
  // The scan above bounds the nesting; the parser's own bound sits just above it, since with
  // development checks on an iterator entering a container at its maximum depth is not allowed.
  if (const auto error = parser.allocate(padded.size(), kMaxJsonNesting + 2); error != simdjson::SUCCESS) {
    return JsonError{with_position(simdjson::error_message(error), json, 0)};
  }
  simdjson::ondemand::document document;
  if (const auto error = parser.iterate(padded.data(), padded.size(), padded.capacity()).get(document);
      error != simdjson::SUCCESS) {
    return JsonError{with_position(simdjson::error_message(error), json, tokenizer_error_offset(json, error))};
  }
  JsonReader reader(document, json, padded.data(), content);
  json_type type{};
  if (!reader.check(document.type().get(type))) return reader.take_error();
  if (type != json_type::object && type != json_type::array) {
    refuse_type(reader, document, root_expected);
    return reader.take_error();
  }
  JsonValue root;
  if (!reader.check(document.get_value().get(root))) return reader.take_error();
  if (!read_root(reader, root)) return reader.take_error();
  const char* rest = nullptr;
  // After the root value the location is "outside of document" exactly when only whitespace is left.
  if (document.current_location().get(rest) == simdjson::SUCCESS) reader.fail("trailing characters");
  return reader.take_error();
}

std::size_t JsonReader::position() {
  const char* location = nullptr;
  if (document_.current_location().get(location) != simdjson::SUCCESS) return text_.size();
  return static_cast<std::size_t>(location - parsed_);
}

bool JsonReader::fail(std::string_view message) {
  if (!error_) error_ = JsonError{with_position(message, text_, position())};
  return false;
}

bool JsonReader::fail_after(std::string_view token, std::string_view message) {
  const auto offset = static_cast<std::size_t>(token.data() + token.size() - parsed_);
  if (!error_) error_ = JsonError{with_position(message, text_, offset)};
  return false;
}

bool JsonReader::check(simdjson::error_code error) {
  if (error == simdjson::SUCCESS) return true;
  return fail(simdjson::error_message(error));
}

bool JsonReader::invalid_type(JsonValue& value, std::string_view expected) {
  return refuse_type(*this, value, expected);
}

bool JsonReader::kind(JsonValue& value, json_type& out) { return check(value.type().get(out)); }

bool JsonReader::u64(JsonValue& value, std::uint64_t& out, std::string_view expected, std::uint64_t max) {
  json_type type{};
  if (!kind(value, type)) return false;
  if (type != json_type::number) return invalid_type(value, expected);
  const std::string_view raw = trim(value.raw_json_token());
  if (is_short_plain_unsigned(raw)) {
    // The common case, every digit of a big integer: simdjson's own parse cannot fail here.
    if (!check(value.get_uint64().get(out))) return false;
    if (out <= max) return true;
    return fail_after(raw, "invalid value: " + integer_text(*this, raw) + ", expected " + std::string(expected));
  }
  if (!is_integer_text(raw)) {
    if (!is_number_text(raw)) return check(simdjson::NUMBER_ERROR);
    return invalid_type(value, expected);
  }
  // Every negative number, "-0" included, is out of range for an unsigned field, like one above max.
  std::uint64_t parsed = 0;
  const auto [end, error] = std::from_chars(raw.data(), raw.data() + raw.size(), parsed);
  if (error != std::errc{} || end != raw.data() + raw.size() || parsed > max) {
    return fail_after(raw, "invalid value: " + integer_text(*this, raw) + ", expected " + std::string(expected));
  }
  return check(value.get_uint64().get(out));
}

bool JsonReader::u32_array(JsonValue& value, DigitBuffer& out) {
  out.clear();
  if (scan_u32_array(value.raw_json_token().data(), Spacing::Json, out) != nullptr) {
    // Only the scan read the elements; the iterator still has to step over the array.
    simdjson::ondemand::array array;
    std::string_view whole;
    return check(value.get_array().get(array)) && check(array.raw_json().get(whole));
  }
  out.clear();
  std::size_t count = 0;
  return for_each_element(value, count, [&](std::size_t, JsonValue& element) {
    std::uint64_t digit = 0;
    if (!u64(element, digit, "u32", UINT32_MAX)) return false;
    out.push_back(static_cast<std::uint32_t>(digit));
    return true;
  });
}

bool JsonReader::optional_u64(JsonValue& value, std::optional<std::uint64_t>& out) {
  bool null = false;
  if (!is_null(value, null)) return false;
  if (null) {
    out.reset();
    return true;
  }
  std::uint64_t number = 0;
  if (!u64(value, number)) return false;
  out = number;
  return true;
}

bool JsonReader::is_null(JsonValue& value, bool& null) {
  json_type type{};
  if (!kind(value, type)) return false;
  null = false;
  if (type != json_type::null) return true;
  if (!check(value.is_null().get(null))) return false;
  return null || check(simdjson::N_ATOM_ERROR);
}

bool JsonReader::skip(JsonValue& value) {
  json_type type{};
  if (!kind(value, type)) return false;
  switch (type) {
    case json_type::object:
      return for_each_field(value, [this](std::string_view, JsonValue& member) { return skip(member); });
    case json_type::array: {
      std::size_t count = 0;
      return for_each_element(value, count, [this](std::size_t, JsonValue& element) { return skip(element); });
    }
    case json_type::string: {
      std::string_view text;
      return check(value.get_string().get(text));
    }
    case json_type::boolean: {
      bool flag = false;
      return check(value.get_bool().get(flag));
    }
    case json_type::null: {
      bool null = false;
      return is_null(value, null);
    }
    case json_type::number:
      // Any well-formed number is skipped, whatever its size; the parent steps over the token.
      return is_number_text(trim(value.raw_json_token())) || check(simdjson::NUMBER_ERROR);
  }
  return check(simdjson::TAPE_ERROR);
}

}  // namespace talix::forms
