#pragma once
// A compact JSON writer appending to a std::string: no spaces or line breaks, ',' between entries,
// ':' directly after each key. It writes only what the stored forms need: objects, arrays,
// unsigned integers, null and big integers as base-2^32 digit arrays.

#include <cstdint>
#include <string>
#include <string_view>

#include "bigint/bigint.hpp"

namespace talix::forms {

class JsonWriter {
 public:
  // A writer that only counts the characters it would write.
  JsonWriter() noexcept = default;
  // Appends to out, which must outlive the writer.
  explicit JsonWriter(std::string& out) noexcept : out_(&out) {}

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

  std::string* out_ = nullptr;  // null while only counting
  std::size_t size_ = 0;
  bool first_in_container_ = true;
};

// Writes digit (one base-2^32 digit of a big integer) in plain decimal at out, which has room for
// ten characters, and returns the end of what it wrote.
[[nodiscard]] char* write_digit_decimal(char* out, std::uint32_t digit) noexcept;

// Runs walk(writer) to size the text, then again to write it into a string reserved once, so the
// text is never copied by a regrowth (a secret document leaves no stray copy behind).
template <class Walk>
[[nodiscard]] std::string write_sized_json(const Walk& walk) {
  JsonWriter sizing;
  walk(sizing);
  std::string out;
  out.reserve(sizing.size());
  JsonWriter writer(out);
  walk(writer);
  return out;
}

}  // namespace talix::forms
