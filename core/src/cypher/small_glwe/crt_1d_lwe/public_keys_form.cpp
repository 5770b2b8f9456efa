/*
 * Reads and writes PublicKeys member by member, in the order p, ep, e1, epo, em1, both as JSON and
 * as bytes. The JSON reader passes read_struct kShape, which supplies the keys and marks the
 * required ones, along with a callback that dispatches on the field index. The byte reader reads
 * the members back in the order the byte writer writes them.
 */
#include "cypher/small_glwe/crt_1d_lwe/public_keys_form.hpp"

#include <array>

#include "cypher/small_glwe/ciphertext_record_form.hpp"
#include "cypher/small_glwe/key_record_form.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {

namespace {
// The fields in their stored order, named after the members they fill.
enum Field : std::size_t { kP, kEp, kE1, kEpo, kEm1, kFieldCount };
constexpr std::array<std::string_view, kFieldCount> kKeys = {"p", "ep", "e1", "epo", "em1"};
// Only e1 and em1 are required: they are plain Ciphertext members with no absent state, while the
// other three are optional.
constexpr std::array<bool, kFieldCount> kRequired = {false, false, true, false, true};
constexpr forms::StructShape kShape{"PublicKeys", kKeys, kRequired};

bool read_optional_public_key_json(forms::JsonReader& reader, forms::JsonValue& value, std::optional<PublicKey>& out) {
  bool null = false;
  if (!reader.is_null(value, null)) return false;
  // Reset first, so a null value clears any key that out held before the read.
  out.reset();
  if (null) return true;
  return read_key_record_json(reader, value, out.emplace());
}
}  // namespace

void write_public_keys_json(forms::JsonWriter& writer, const PublicKeys& keys) {
  writer.begin_object();
  writer.key("p");
  if (keys.p) {
    write_key_record_json(writer, *keys.p);
  } else {
    writer.null();
  }
  writer.key("ep");
  write_ciphertext_list_json(writer, keys.ep);
  writer.key("e1");
  write_ciphertext_json(writer, keys.e1);
  writer.key("epo");
  write_ciphertext_list_json(writer, keys.epo);
  writer.key("em1");
  write_ciphertext_json(writer, keys.em1);
  writer.end_object();
}

bool read_public_keys_json(forms::JsonReader& reader, forms::JsonValue& value, PublicKeys& out) {
  // The callback's field index is the key's position in kKeys, which is why the switch uses the
  // Field enumerators and the default case stands for kEm1.
  return reader.read_struct(value, kShape, [&](std::size_t field, forms::JsonValue& member) {
    switch (field) {
      case kP:
        return read_optional_public_key_json(reader, member, out.p);
      case kEp:
        return read_ciphertext_list_json(reader, member, out.ep);
      case kE1:
        return read_ciphertext_json(reader, member, out.e1);
      case kEpo:
        return read_ciphertext_list_json(reader, member, out.epo);
      default:
        return read_ciphertext_json(reader, member, out.em1);
    }
  });
}

void write_public_keys_bytes(forms::BinaryWriter& writer, const PublicKeys& keys) {
  writer.tag(keys.p.has_value());
  if (keys.p) write_key_record_bytes(writer, *keys.p);
  write_ciphertext_list_bytes(writer, keys.ep);
  write_ciphertext_bytes(writer, keys.e1);
  write_ciphertext_list_bytes(writer, keys.epo);
  write_ciphertext_bytes(writer, keys.em1);
}

bool read_public_keys_bytes(forms::BinaryReader& reader, PublicKeys& out) {
  bool has_public_key = false;
  if (!reader.tag(has_public_key)) return false;
  out.p.reset();
  // The && chain stops at the first failing read, leaving the later members as they were.
  if (has_public_key && !read_key_record_bytes(reader, out.p.emplace())) return false;
  return read_ciphertext_list_bytes(reader, out.ep) && read_ciphertext_bytes(reader, out.e1) &&
         read_ciphertext_list_bytes(reader, out.epo) && read_ciphertext_bytes(reader, out.em1);
}

}  // namespace talix::cypher::small_glwe::crt_1d_lwe
