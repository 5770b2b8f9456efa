#pragma once
// The stored form of a PublicKey: {"col":...} or a one-element array in JSON; in bytes its field alone.

#include "cypher/small_glwe/public_key.hpp"
#include "forms/binary_reader.hpp"
#include "forms/binary_writer.hpp"
#include "forms/json_reader.hpp"
#include "forms/json_writer.hpp"

namespace talix::cypher::small_glwe {

void write_public_key_json(forms::JsonWriter& writer, const PublicKey& value);
// An object with "col" (unknown keys skipped) or a one-element array; fails with the reader's texts.
[[nodiscard]] bool read_public_key_json(forms::JsonReader& reader, forms::JsonValue& value, PublicKey& out);

void write_public_key_bytes(forms::BinaryWriter& writer, const PublicKey& value);
[[nodiscard]] bool read_public_key_bytes(forms::BinaryReader& reader, PublicKey& out);

}  // namespace talix::cypher::small_glwe
