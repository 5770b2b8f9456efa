#pragma once
// A cursor over untrusted bytes. Its one primitive, take(), fails on short input; every read is
// built on it, so no read can run past the end. The first failure is kept as the error and every
// later read fails too, so callers may check once per record.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "bigint/bigint.hpp"
#include "forms/form_error.hpp"

namespace talix::forms {

class BinaryReader {
 public:
  // content says whether error texts may quote bytes of the document.
  explicit BinaryReader(std::span<const std::uint8_t> bytes,
                        ContentInErrors content = ContentInErrors::Quoted) noexcept
      : bytes_(bytes), content_(content) {}

  // The next count bytes; empty with "io error: unexpected end of file" when fewer remain.
  [[nodiscard]] std::optional<std::span<const std::uint8_t>> take(std::size_t count);

  // A little-endian unsigned 64-bit integer.
  [[nodiscard]] bool u64(std::uint64_t& out);
  // A tag byte: 0 absent, 1 present; any other byte fails with "tag for enum is not valid, found N"
  // (or "found a byte above 1" when content is withheld).
  [[nodiscard]] bool tag(bool& present);
  // A digit count, then that many 32-bit digits; zero digits at the top are dropped.
  [[nodiscard]] bool biguint(BigUint& out);

  // Records the error (the first one wins) and returns false.
  bool fail(std::string message);
  [[nodiscard]] bool failed() const noexcept { return error_.has_value(); }
  // The recorded error; requires failed().
  [[nodiscard]] BinaryError error() const { return *error_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  ContentInErrors content_;
  std::optional<BinaryError> error_;
};

}  // namespace talix::forms
