/*
 * Stores a RelinKey as its one ciphertext field k: in JSON as a one-key struct, in bytes as the
 * ciphertext form alone. The ciphertext forms do all the field parsing.
 */
#include "cypher/small_glwe/relin_key_form.hpp"

#include <array>

#include "cypher/small_glwe/ciphertext_record_form.hpp"

namespace talix::cypher::small_glwe {

namespace {
constexpr std::array<std::string_view, 1> kKeys = {"k"};
constexpr std::array<bool, 1> kRequired = {true};
constexpr forms::StructShape kShape{"RelinKey", kKeys, kRequired};
}  // namespace

void write_relin_key_json(forms::JsonWriter& writer, const RelinKey& value) {
  writer.begin_object();
  writer.key("k");
  write_ciphertext_json(writer, value.k);
  writer.end_object();
}

bool read_relin_key_json(forms::JsonReader& reader, forms::JsonValue& value, RelinKey& out) {
  return reader.read_struct(value, kShape, [&](std::size_t, forms::JsonValue& member) {
    // Unlike the public and secret key readers, no within_size call follows; success is
    // read_ciphertext_json's result alone.
    return read_ciphertext_json(reader, member, out.k);
  });
}

void write_relin_key_bytes(forms::BinaryWriter& writer, const RelinKey& value) { write_ciphertext_bytes(writer, value.k); }

// Bytes hold the ciphertext with no wrapper, matching the writer.
bool read_relin_key_bytes(forms::BinaryReader& reader, RelinKey& out) { return read_ciphertext_bytes(reader, out.k); }

}  // namespace talix::cypher::small_glwe
