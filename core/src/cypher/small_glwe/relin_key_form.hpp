#pragma once
// The stored form of a RelinKey: {"k":...} or a one-element array in JSON; in bytes its field alone.

#include "cypher/small_glwe/relin_key.hpp"
#include "forms/binary_reader.hpp"
#include "forms/binary_writer.hpp"
#include "forms/json_reader.hpp"
#include "forms/json_writer.hpp"

namespace talix::cypher::small_glwe {

void write_relin_key_json(forms::JsonWriter& writer, const RelinKey& value);
// An object with "k" (unknown keys skipped) or a one-element array; fails with the reader's texts.
[[nodiscard]] bool read_relin_key_json(forms::JsonReader& reader, forms::JsonValue& value, RelinKey& out);

void write_relin_key_bytes(forms::BinaryWriter& writer, const RelinKey& value);
[[nodiscard]] bool read_relin_key_bytes(forms::BinaryReader& reader, RelinKey& out);

}  // namespace talix::cypher::small_glwe
