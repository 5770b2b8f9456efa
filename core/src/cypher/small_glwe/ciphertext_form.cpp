#include "cypher/small_glwe/ciphertext_form.hpp"

#include "cypher/small_glwe/ciphertext_record_form.hpp"

namespace talix::cypher::small_glwe {

std::string ciphertext_to_json(const Ciphertext& ct) {
  std::string out;
  // Braces, keys and the two 64-bit numbers, then the two digit arrays.
  out.reserve(64 + forms::JsonWriter::max_biguint_length(ct.bm[0]) + forms::JsonWriter::max_biguint_length(ct.bm[1]));
  forms::JsonWriter writer(out);
  write_ciphertext_json(writer, ct);
  return out;
}

std::expected<Ciphertext, forms::JsonError> ciphertext_from_json(std::string_view json) {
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
