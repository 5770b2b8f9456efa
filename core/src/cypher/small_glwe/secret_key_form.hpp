#pragma once
// The stored form of a SecretKey: {"s":...} or a one-element array in JSON; in bytes its field alone.

#include "cypher/small_glwe/secret_key.hpp"
#include "forms/binary_reader.hpp"
#include "forms/binary_writer.hpp"
#include "forms/json_reader.hpp"
#include "forms/json_writer.hpp"

namespace talix::cypher::small_glwe {

void write_secret_key_json(forms::JsonWriter& writer, const SecretKey& value);
// An object with "s" (unknown keys skipped) or a one-element array; fails with the reader's texts.
[[nodiscard]] bool read_secret_key_json(forms::JsonReader& reader, forms::JsonValue& value, SecretKey& out);

void write_secret_key_bytes(forms::BinaryWriter& writer, const SecretKey& value);
[[nodiscard]] bool read_secret_key_bytes(forms::BinaryReader& reader, SecretKey& out);

}  // namespace talix::cypher::small_glwe
