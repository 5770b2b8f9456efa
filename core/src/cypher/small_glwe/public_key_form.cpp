/*
 * Writes and reads a PublicKey through its single field, col, which goes to the residue-pair
 * forms. JSON wraps the pair in a one-key struct, and the byte form is the pair alone. Both
 * readers apply the residue size limit only after the pair has parsed.
 */
#include "cypher/small_glwe/public_key_form.hpp"

#include <array>

#include "cypher/small_glwe/residue_pair_form.hpp"
#include "cypher/small_glwe/stored_size.hpp"

namespace talix::cypher::small_glwe {

namespace {
constexpr std::array<std::string_view, 1> kKeys = {"col"};
constexpr std::array<bool, 1> kRequired = {true};
// The shape read_struct matches against lists one key, so the member callback can ignore its index
// and always fill col.
constexpr forms::StructShape kShape{"PublicKey", kKeys, kRequired};
}  // namespace

void write_public_key_json(forms::JsonWriter& writer, const PublicKey& value) {
  writer.begin_object();
  writer.key("col");
  write_residue_pair_json(writer, value.col);
  writer.end_object();
}

bool read_public_key_json(forms::JsonReader& reader, forms::JsonValue& value, PublicKey& out) {
  return reader.read_struct(value, kShape, [&](std::size_t, forms::JsonValue& member) {
    // The && runs the size check only on a pair that parsed.
    return read_residue_pair_json(reader, member, out.col) && within_size(reader, out.col, StoredSize::Residue);
  });
}

void write_public_key_bytes(forms::BinaryWriter& writer, const PublicKey& value) { write_residue_pair_bytes(writer, value.col); }

// Bytes carry no key name or count, so this must read in exactly the order the writer above
// produced.
bool read_public_key_bytes(forms::BinaryReader& reader, PublicKey& out) {
  return read_residue_pair_bytes(reader, out.col) && within_size(reader, out.col, StoredSize::Residue);
}

}  // namespace talix::cypher::small_glwe
