#pragma once
// The stored forms of the key records, each a record of one field: {"s":...} for a SecretKey,
// {"col":...} for a PublicKey and {"k":...} for a RelinKey, or a one-element array, in JSON; the
// field alone in bytes. The readers skip unknown keys, fail with the reader's texts, and hold a
// key's residues to their stored size.

#include "cypher/small_glwe/public_key.hpp"
#include "cypher/small_glwe/relin_key.hpp"
#include "cypher/small_glwe/secret_key.hpp"
#include "forms/binary_reader.hpp"
#include "forms/binary_writer.hpp"
#include "forms/json_reader.hpp"
#include "forms/json_writer.hpp"

namespace talix::cypher::small_glwe {

void write_secret_key_json(forms::JsonWriter& writer, const SecretKey& value);
[[nodiscard]] bool read_secret_key_json(forms::JsonReader& reader, forms::JsonValue& value, SecretKey& out);
void write_secret_key_bytes(forms::BinaryWriter& writer, const SecretKey& value);
[[nodiscard]] bool read_secret_key_bytes(forms::BinaryReader& reader, SecretKey& out);

void write_public_key_json(forms::JsonWriter& writer, const PublicKey& value);
[[nodiscard]] bool read_public_key_json(forms::JsonReader& reader, forms::JsonValue& value, PublicKey& out);
void write_public_key_bytes(forms::BinaryWriter& writer, const PublicKey& value);
[[nodiscard]] bool read_public_key_bytes(forms::BinaryReader& reader, PublicKey& out);

void write_relin_key_json(forms::JsonWriter& writer, const RelinKey& value);
[[nodiscard]] bool read_relin_key_json(forms::JsonReader& reader, forms::JsonValue& value, RelinKey& out);
void write_relin_key_bytes(forms::BinaryWriter& writer, const RelinKey& value);
[[nodiscard]] bool read_relin_key_bytes(forms::BinaryReader& reader, RelinKey& out);

}  // namespace talix::cypher::small_glwe
