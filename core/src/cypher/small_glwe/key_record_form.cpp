#include "cypher/small_glwe/key_record_form.hpp"

#include <array>
#include <string_view>

#include "cypher/small_glwe/ciphertext_record_form.hpp"
#include "cypher/small_glwe/residue_pair_form.hpp"
#include "cypher/small_glwe/stored_size.hpp"

namespace talix::cypher::small_glwe {

namespace {

// The forms of the fields the key records hold: a residue pair, within the residue size, or a
// ciphertext.
void write_field_json(forms::JsonWriter& writer, const ResiduePair& field) { write_residue_pair_json(writer, field); }
void write_field_json(forms::JsonWriter& writer, const Ciphertext& field) { write_ciphertext_json(writer, field); }
bool read_field_json(forms::JsonReader& reader, forms::JsonValue& value, ResiduePair& out) {
  return read_residue_pair_json(reader, value, out) && within_size(reader, out, StoredSize::Residue);
}
bool read_field_json(forms::JsonReader& reader, forms::JsonValue& value, Ciphertext& out) {
  return read_ciphertext_json(reader, value, out);
}
void write_field_bytes(forms::BinaryWriter& writer, const ResiduePair& field) { write_residue_pair_bytes(writer, field); }
void write_field_bytes(forms::BinaryWriter& writer, const Ciphertext& field) { write_ciphertext_bytes(writer, field); }
bool read_field_bytes(forms::BinaryReader& reader, ResiduePair& out) {
  return read_residue_pair_bytes(reader, out) && within_size(reader, out, StoredSize::Residue);
}
bool read_field_bytes(forms::BinaryReader& reader, Ciphertext& out) { return read_ciphertext_bytes(reader, out); }

// A record of one field: its name in the readers' texts and its field's key.
struct OneField {
  std::string_view record;
  std::array<std::string_view, 1> key;
};

constexpr OneField kSecretKey{"SecretKey", {"s"}};
constexpr OneField kPublicKey{"PublicKey", {"col"}};
constexpr OneField kRelinKey{"RelinKey", {"k"}};

template <class Field>
void write_one_field_json(forms::JsonWriter& writer, const OneField& form, const Field& field) {
  writer.begin_object();
  writer.key(form.key[0]);
  write_field_json(writer, field);
  writer.end_object();
}

template <class Field>
bool read_one_field_json(forms::JsonReader& reader, forms::JsonValue& value, const OneField& form, Field& out) {
  static constexpr std::array<bool, 1> kRequired = {true};
  const forms::StructShape shape{form.record, form.key, kRequired};
  return reader.read_struct(value, shape, [&](std::size_t, forms::JsonValue& member) {
    return read_field_json(reader, member, out);
  });
}

}  // namespace

void write_secret_key_json(forms::JsonWriter& writer, const SecretKey& value) {
  write_one_field_json(writer, kSecretKey, value.s);
}
bool read_secret_key_json(forms::JsonReader& reader, forms::JsonValue& value, SecretKey& out) {
  return read_one_field_json(reader, value, kSecretKey, out.s);
}
void write_secret_key_bytes(forms::BinaryWriter& writer, const SecretKey& value) { write_field_bytes(writer, value.s); }
bool read_secret_key_bytes(forms::BinaryReader& reader, SecretKey& out) { return read_field_bytes(reader, out.s); }

void write_public_key_json(forms::JsonWriter& writer, const PublicKey& value) {
  write_one_field_json(writer, kPublicKey, value.col);
}
bool read_public_key_json(forms::JsonReader& reader, forms::JsonValue& value, PublicKey& out) {
  return read_one_field_json(reader, value, kPublicKey, out.col);
}
void write_public_key_bytes(forms::BinaryWriter& writer, const PublicKey& value) { write_field_bytes(writer, value.col); }
bool read_public_key_bytes(forms::BinaryReader& reader, PublicKey& out) { return read_field_bytes(reader, out.col); }

void write_relin_key_json(forms::JsonWriter& writer, const RelinKey& value) {
  write_one_field_json(writer, kRelinKey, value.k);
}
bool read_relin_key_json(forms::JsonReader& reader, forms::JsonValue& value, RelinKey& out) {
  return read_one_field_json(reader, value, kRelinKey, out.k);
}
void write_relin_key_bytes(forms::BinaryWriter& writer, const RelinKey& value) { write_field_bytes(writer, value.k); }
bool read_relin_key_bytes(forms::BinaryReader& reader, RelinKey& out) { return read_field_bytes(reader, out.k); }

}  // namespace talix::cypher::small_glwe
