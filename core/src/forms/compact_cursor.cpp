#include "forms/compact_cursor.hpp"

#include <simdjson.h>

#include <charconv>
#include <cstring>
#include <optional>
#include <system_error>

namespace talix::forms {

namespace {

// The parser needs the padding too; the scans read at most a word past the position they stand
// at, which is never past the text.
static_assert(kTextPadding >= simdjson::SIMDJSON_PADDING && kTextPadding >= 8);

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_json_whitespace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The value of the eight ASCII digits at text (most significant first), or nothing if any of the
// eight bytes is not a digit. Long digit arrays are read a word at a time where they can be: a
// byte loop spends most of its time in the multiply-add chain from one digit to the next.
std::optional<std::uint64_t> eight_digits(const char* text) {
  std::uint64_t word = 0;
  std::memcpy(&word, text, sizeof word);  // the first character lands in the lowest byte
  constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0;
  constexpr std::uint64_t kAsciiZeros = 0x3030303030303030;
  // A digit's high nibble is 3, and stays 3 when 6 is added to the byte.
  if ((word & kHighNibbles) != kAsciiZeros || ((word + 0x0606060606060606) & kHighNibbles) != kAsciiZeros) {
    return std::nullopt;
  }
  std::uint64_t value = word - kAsciiZeros;
  // Neighbours into pairs, pairs into fours, fours into eight; no step overflows its lane.
  value = (value * 10 + (value >> 8)) & 0x00FF00FF00FF00FF;
  value = (value * 100 + (value >> 16)) & 0x0000FFFF0000FFFF;
  return (value * 10000 + (value >> 32)) & 0xFFFFFFFF;
}

// Reads one element of a digit array at text: a plain decimal integer up to UINT32_MAX, without
// sign, fraction, exponent or leading zero. Advances text past it; false for anything else.
bool scan_u32(const char*& text, std::uint32_t& out) {
  constexpr std::ptrdiff_t kMaxDigits = 10;  // UINT32_MAX has ten decimal digits
  const char* const first = text;
  std::uint64_t value = 0;
  if (const auto eight = eight_digits(text)) {
    value = *eight;
    text += 8;
  }
  while (is_digit(*text) && text - first < kMaxDigits) {
    value = value * 10 + static_cast<std::uint64_t>(*text++ - '0');
  }
  const std::ptrdiff_t digits = text - first;
  if (digits == 0 || is_digit(*text) || (*first == '0' && digits > 1) || value > UINT32_MAX) return false;
  out = static_cast<std::uint32_t>(value);
  return true;
}

template <Spacing kSpacing>
const char* scan_spaced_u32_array(const char* text, DigitBuffer& out) {
  const auto skip_whitespace = [&] {
    if constexpr (kSpacing == Spacing::Json) {
      while (is_json_whitespace(*text)) ++text;
    }
  };
  if (*text++ != '[') return nullptr;
  skip_whitespace();
  if (*text == ']') return text + 1;
  while (true) {
    std::uint32_t value = 0;
    if (!scan_u32(text, value)) return nullptr;
    out.push_back(value);
    skip_whitespace();
    if (*text == ']') return text + 1;
    if (*text++ != ',') return nullptr;
    skip_whitespace();
  }
}

}  // namespace

const char* scan_u32_array(const char* text, Spacing spacing, DigitBuffer& out) {
  return spacing == Spacing::Json ? scan_spaced_u32_array<Spacing::Json>(text, out)
                                  : scan_spaced_u32_array<Spacing::Compact>(text, out);
}

bool CompactCursor::literal(std::string_view expected) noexcept {
  // expected holds no zero byte, so a match never reaches into the padding, and is shorter than
  // the padding, so the comparison stays inside the buffer.
  if (std::memcmp(at_, expected.data(), expected.size()) != 0) return false;
  at_ += expected.size();
  return true;
}

bool CompactCursor::u64(std::uint64_t& out) noexcept {
  if (*at_ == '0' && is_digit(at_[1])) return false;
  const auto [after, error] = std::from_chars(at_, end_, out);
  if (error != std::errc{}) return false;
  at_ = after;
  return true;
}

bool CompactCursor::u32_array(DigitBuffer& out) {
  const char* const after = scan_u32_array(at_, Spacing::Compact, out);
  if (after == nullptr) return false;
  at_ = after;
  return true;
}

}  // namespace talix::forms
