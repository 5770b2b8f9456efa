#pragma once
// A compact JSON writer: no spaces or line breaks, ',' between entries, ':' directly after each
// key. It writes only what the stored forms need: objects, arrays, unsigned integers, null and big
// integers as base-2^32 digit arrays. Like the binary writer it either counts the characters of a
// walk or writes them into storage the caller sized, so a text is never copied by a regrowth.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bigint/bigint.hpp"
#include "memory/wipe.hpp"

namespace talix::forms {

class JsonWriter {
 public:
  // A writer that only counts the characters it would write.
  JsonWriter() noexcept = default;
  // A writer that fills out from its start; out must hold every character the walk writes.
  explicit JsonWriter(std::span<char> out) noexcept : out_(out) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Writes "key": (the key is written as given; callers pass plain ASCII names).
  void key(std::string_view name);
  void u64(std::uint64_t value);
  void null();
  // The minimal digit array, least significant digit first: zero is [], 2^64 is [0,0,1].
  // A negative value is an InternalFault (the digits could not carry its sign).
  void biguint(const BigUint& value);
  // An upper bound of the characters biguint(value) writes, for reserving the output.
  [[nodiscard]] static std::size_t max_biguint_length(const BigUint& value) noexcept;

  // Characters counted or written so far.
  [[nodiscard]] std::size_t size() const noexcept { return size_; }

 private:
  // Writes ',' unless the next value is the first of its container or follows a key.
  void separate();
  void put(char c);
  void put(std::string_view text);

  std::span<char> out_;  // empty while only counting
  std::size_t size_ = 0;
  bool first_in_container_ = true;
};

// Writes digit (one base-2^32 digit of a big integer) in plain decimal at out, which has room for
// ten characters, and returns the end of what it wrote.
[[nodiscard]] char* write_digit_decimal(char* out, std::uint32_t digit) noexcept;

// The JSON form of a secret document (a secret context's key): wiped when released.
using SecretText = memory::WipedVector<char>;

// The text in place, valid while text lives. Copying it out makes a copy nobody wipes.
[[nodiscard]] inline std::string_view view_of(const SecretText& text) noexcept { return {text.data(), text.size()}; }

// Runs walk(writer) to size the text, then again to write it into a Text (std::string or
// SecretText) of exactly that size.
template <class Text, class Walk>
[[nodiscard]] Text write_sized_json(const Walk& walk) {
  JsonWriter sizing;
  walk(sizing);
  Text out(sizing.size(), '\0');
  JsonWriter writer{std::span<char>(out.data(), out.size())};
  walk(writer);
  return out;
}

}  // namespace talix::forms
