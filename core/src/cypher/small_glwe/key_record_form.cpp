/*
 * Reads and writes SecretKey, PublicKey and RelinKey through one set of templates, since each is a
 * record of a single field. one_field picks the record name, key and member pointer from the
 * record's type. The write_field and read_field overloads then pick the form from the member's
 * type. The templates are defined here and explicitly instantiated at the end for the three record
 * types only.
 */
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
// The residue pair is read first and then held to the residue size; a failed read skips the size
// check.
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

// A record of one field: the record's name in the readers' texts, the field's key and the member.
template <class Record, class Field>
struct OneField {
  std::string_view record;
  std::array<std::string_view, 1> key;
  Field Record::*member;
};

// The argument only selects the overload and its value is never read, so the readers can pass out
// before it is filled.
constexpr auto one_field(const SecretKey&) { return OneField{"SecretKey", {"s"}, &SecretKey::s}; }
constexpr auto one_field(const PublicKey&) { return OneField{"PublicKey", {"col"}, &PublicKey::col}; }
constexpr auto one_field(const RelinKey&) { return OneField{"RelinKey", {"k"}, &RelinKey::k}; }

}  // namespace

template <KeyRecord Record>
void write_key_record_json(forms::JsonWriter& writer, const Record& value) {
  const auto form = one_field(value);
  writer.begin_object();
  writer.key(form.key[0]);
  write_field_json(writer, value.*form.member);
  writer.end_object();
}

template <KeyRecord Record>
bool read_key_record_json(forms::JsonReader& reader, forms::JsonValue& value, Record& out) {
  // Marks the single key as required in the shape handed to read_struct.
  static constexpr std::array<bool, 1> kRequired = {true};
  const auto form = one_field(out);
  const forms::StructShape shape{form.record, form.key, kRequired};
  // The field index is ignored: the shape has one key, so every member handed here fills the same
  // field.
  return reader.read_struct(value, shape, [&](std::size_t, forms::JsonValue& member) {
    return read_field_json(reader, member, out.*form.member);
  });
}

template <KeyRecord Record>
void write_key_record_bytes(forms::BinaryWriter& writer, const Record& value) {
  // The byte form carries no key or tag, only the field itself, so the reader relies on the
  // template's record type to know what follows.
  write_field_bytes(writer, value.*one_field(value).member);
}

template <KeyRecord Record>
bool read_key_record_bytes(forms::BinaryReader& reader, Record& out) {
  return read_field_bytes(reader, out.*one_field(out).member);
}

// Adding a record type needs a one_field overload, an entry in KeyRecord and its four
// instantiations here.
template void write_key_record_json(forms::JsonWriter&, const SecretKey&);
template void write_key_record_json(forms::JsonWriter&, const PublicKey&);
template void write_key_record_json(forms::JsonWriter&, const RelinKey&);
template bool read_key_record_json(forms::JsonReader&, forms::JsonValue&, SecretKey&);
template bool read_key_record_json(forms::JsonReader&, forms::JsonValue&, PublicKey&);
template bool read_key_record_json(forms::JsonReader&, forms::JsonValue&, RelinKey&);
template void write_key_record_bytes(forms::BinaryWriter&, const SecretKey&);
template void write_key_record_bytes(forms::BinaryWriter&, const PublicKey&);
template void write_key_record_bytes(forms::BinaryWriter&, const RelinKey&);
template bool read_key_record_bytes(forms::BinaryReader&, SecretKey&);
template bool read_key_record_bytes(forms::BinaryReader&, PublicKey&);
template bool read_key_record_bytes(forms::BinaryReader&, RelinKey&);

}  // namespace talix::cypher::small_glwe
