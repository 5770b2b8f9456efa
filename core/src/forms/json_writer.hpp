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
  // Appends to out, which must outlive the writer.
  explicit JsonWriter(std::string& out) noexcept : out_(out) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Writes "key": (the key is written as given; callers pass plain ASCII names).
  void key(std::string_view name);
  void u64(std::uint64_t value);
  void null();
  // The minimal digit array, least significant digit first: zero is [], 2^64 is [0,0,1].
  void biguint(const BigUint& value);
  // An upper bound of the characters biguint(value) writes, for reserving the output.
  [[nodiscard]] static std::size_t max_biguint_length(const BigUint& value) noexcept;

 private:
  // Writes ',' unless the next value is the first of its container or follows a key.
  void separate();

  // Characters of the largest 32-bit digit, 4294967295.
  static constexpr std::size_t kMaxDigitLength = 10;

  std::string& out_;
  bool first_in_container_ = true;
};

}  // namespace talix::forms
