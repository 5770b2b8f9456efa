#pragma once
// Reading text without the tokenizer, over the padded copy of a document. The copy is followed by
// zero bytes (simdjson's padding, which its parser needs as well): a scan may read a word past the
// text, and every scan stops at the first zero byte, which no token holds. That is the one rule
// that keeps the scans inside their buffer.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "memory/wipe.hpp"

namespace talix::forms {

// Big-integer digits as read from a document. They may be a secret key's, so the buffer is wiped.
using DigitBuffer = memory::WipedVector<std::uint32_t>;

// How many zero bytes follow the text in a padded copy: simdjson's padding.
inline constexpr std::size_t kTextPadding = 64;

// A copy of a document followed by its zeroed padding, in Storage: memory::WipedVector<char> for a
// document that may hold a secret key, std::vector<char> for one that never does (a ciphertext).
template <class Storage>
class BasicPaddedText {
 public:
  explicit BasicPaddedText(std::string_view text) : size_(text.size()) {
    // Reserved once, so no copy of the text is left in a block outgrown on the way.
    bytes_.reserve(text.size() + kTextPadding);
    bytes_.assign(text.begin(), text.end());
    bytes_.resize(text.size() + kTextPadding);
  }

  [[nodiscard]] const char* data() const noexcept { return bytes_.data(); }
  // The document's length, without the padding.
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  // The document's length with the padding.
  [[nodiscard]] std::size_t capacity() const noexcept { return bytes_.size(); }

 private:
  Storage bytes_;
  std::size_t size_;
};

// The copy of any document the general reader reads: it may hold a secret key, so it is wiped.
using PaddedText = BasicPaddedText<memory::WipedVector<char>>;
// The copy of a ciphertext, which holds no secret.
using PublicPaddedText = BasicPaddedText<std::vector<char>>;

// Whether a digit array may have JSON whitespace around its tokens, or none (as the writer writes it).
enum class Spacing { Compact, Json };

// The digit array at text (its '['), inside a padded copy: elements plain decimal integers up to
// UINT32_MAX (no sign, fraction, exponent or leading zero) separated by commas, spaced as spacing
// allows. Appends the values to out and returns the position after the ']', or nullptr at the
// first byte outside that shape, well-formed JSON or not: the caller then reads the array with the
// general reader, which reports whatever is wrong with its own texts.
[[nodiscard]] const char* scan_u32_array(const char* text, Spacing spacing, DigitBuffer& out);

// Reads a document front to back exactly as the writers write it: no whitespace, keys in their
// written order. Each step consumes what it reads and returns true, or returns false; after a
// false the position is unspecified and the caller hands the document to the general reader.
class CompactCursor {
 public:
  template <class Storage>
  explicit CompactCursor(const BasicPaddedText<Storage>& text) noexcept
      : at_(text.data()), end_(text.data() + text.size()) {}

  // The characters of expected: a literal of the form, none of them zero, shorter than the padding.
  [[nodiscard]] bool literal(std::string_view expected) noexcept;
  // An unsigned integer as the writer writes it: 0 or digits without a leading zero, at most UINT64_MAX.
  [[nodiscard]] bool u64(std::uint64_t& out) noexcept;
  // A digit array as the writer writes it, its values appended to out.
  [[nodiscard]] bool u32_array(DigitBuffer& out);
  // Whether the whole document has been read.
  [[nodiscard]] bool at_end() const noexcept { return at_ == end_; }

 private:
  const char* at_;
  const char* end_;
};

}  // namespace talix::forms
