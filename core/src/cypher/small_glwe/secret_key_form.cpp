/*
 * Writes and reads a SecretKey through its field s, a residue pair. JSON wraps it as {"s":...},
 * and bytes hold the pair alone. Both readers check the pair against the residue size limit after
 * it has parsed.
 */
#include "cypher/small_glwe/secret_key_form.hpp"

#include <array>

#include "cypher/small_glwe/residue_pair_form.hpp"
#include "cypher/small_glwe/stored_size.hpp"

namespace talix::cypher::small_glwe {

namespace {
constexpr std::array<std::string_view, 1> kKeys = {"s"};
constexpr std::array<bool, 1> kRequired = {true};
constexpr forms::StructShape kShape{"SecretKey", kKeys, kRequired};
}  // namespace

void write_secret_key_json(forms::JsonWriter& writer, const SecretKey& value) {
  writer.begin_object();
  writer.key("s");
  write_residue_pair_json(writer, value.s);
  writer.end_object();
}

bool read_secret_key_json(forms::JsonReader& reader, forms::JsonValue& value, SecretKey& out) {
  return reader.read_struct(value, kShape, [&](std::size_t, forms::JsonValue& member) {
    // The secret gets the same residue limit as the public key's col.
    return read_residue_pair_json(reader, member, out.s) && within_size(reader, out.s, StoredSize::Residue);
  });
}

void write_secret_key_bytes(forms::BinaryWriter& writer, const SecretKey& value) { write_residue_pair_bytes(writer, value.s); }

// The size check runs only once both integers were read.
bool read_secret_key_bytes(forms::BinaryReader& reader, SecretKey& out) {
  return read_residue_pair_bytes(reader, out.s) && within_size(reader, out.s, StoredSize::Residue);
}

}  // namespace talix::cypher::small_glwe
