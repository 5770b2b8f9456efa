#include "cypher/small_glwe/ciphertext_form.hpp"

#include <utility>

#include "cypher/small_glwe/ciphertext_record_form.hpp"
#include "cypher/small_glwe/stored_size.hpp"
#include "forms/compact_cursor.hpp"
#include "forms/json_reader.hpp"

namespace talix::cypher::small_glwe {

std::string ciphertext_to_json(const Ciphertext& ct) {
  // Written in one pass at an upper bound of its length, trimmed after: braces, keys and the two
  // 64-bit numbers take at most 62 characters, then the two digit arrays.
  const std::size_t bound =
      64 + forms::JsonWriter::max_biguint_length(ct.bm[0]) + forms::JsonWriter::max_biguint_length(ct.bm[1]);
  std::string out;
  out.resize_and_overwrite(bound, [&](char* text, std::size_t) {
    forms::JsonWriter writer{std::span<char>(text, bound)};
    write_ciphertext_json(writer, ct);
    return writer.size();
  });
  return out;
}

namespace {

// One residue's digit array as the writer writes it, converted and within size.
bool read_written_residue(forms::CompactCursor& cursor, forms::DigitBuffer& digits, BigUint& out) {
  digits.clear();
  if (!cursor.u32_array(digits)) return false;
  out = BigUint::from_digits32(digits);
  return !oversize_error(out, StoredSize::Residue);
}

}  // namespace

std::optional<Ciphertext> ciphertext_from_written_json(std::string_view json) {
  const forms::PublicPaddedText padded(json);
  forms::CompactCursor cursor(padded);
  // Holds one residue at a time: a residue this system writes has 160 digits.
  constexpr std::size_t kTypicalDigits = 160;
  forms::DigitBuffer digits;
  digits.reserve(kTypicalDigits);
  Ciphertext ct;
  if (!cursor.literal(R"({"dg":)") || !cursor.u64(ct.dg.value) || !cursor.literal(R"(,"bm":[)") ||
      !read_written_residue(cursor, digits, ct.bm[0]) || !cursor.literal(",") ||
      !read_written_residue(cursor, digits, ct.bm[1]) || !cursor.literal(R"(],"lv":)")) {
    return std::nullopt;
  }
  if (cursor.literal("null")) {
    ct.lv.reset();
  } else {
    std::uint64_t level = 0;
    if (!cursor.u64(level)) return std::nullopt;
    ct.lv = level;
  }
  if (!cursor.literal("}") || !cursor.at_end()) return std::nullopt;
  return ct;
}

std::expected<Ciphertext, forms::JsonError> ciphertext_from_json(std::string_view json) {
  if (std::optional<Ciphertext> written = ciphertext_from_written_json(json)) return std::move(*written);
  return ciphertext_from_json_document(json);
}

std::expected<Ciphertext, forms::JsonError> ciphertext_from_json_document(std::string_view json) {
  Ciphertext ct;
  auto error = forms::read_json_document(json, "struct Ciphertext", [&](forms::JsonReader& reader, forms::JsonValue& root) {
    return read_ciphertext_json(reader, root, ct);
  });
  if (error) return std::unexpected(std::move(*error));
  return ct;
}

std::vector<std::uint8_t> ciphertext_to_bytes(const Ciphertext& ct) {
  return forms::write_sized([&](forms::BinaryWriter& writer) { write_ciphertext_bytes(writer, ct); });
}

std::expected<Ciphertext, forms::BinaryError> ciphertext_from_bytes(std::span<const std::uint8_t> bytes) {
  forms::BinaryReader reader(bytes);
  Ciphertext ct;
  if (!read_ciphertext_bytes(reader, ct)) return std::unexpected(reader.error());
  return ct;
}

}  // namespace talix::cypher::small_glwe
