#pragma once
// The stored form of the public-key bundle: {"p":...,"ep":...,"e1":{...},"epo":...,"em1":{...}}, absent
// members as null; in bytes each optional member behind a tag byte.

#include "cypher/small_glwe/crt_1d_lwe/public_keys.hpp"
#include "forms/binary_reader.hpp"
#include "forms/binary_writer.hpp"
#include "forms/json_reader.hpp"
#include "forms/json_writer.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {

void write_public_keys_json(forms::JsonWriter& writer, const PublicKeys& keys);
// An object ("e1" and "em1" required, the others may be missing or null) or an array of five.
[[nodiscard]] bool read_public_keys_json(forms::JsonReader& reader, forms::JsonValue& value, PublicKeys& out);

void write_public_keys_bytes(forms::BinaryWriter& writer, const PublicKeys& keys);
[[nodiscard]] bool read_public_keys_bytes(forms::BinaryReader& reader, PublicKeys& out);

}  // namespace talix::cypher::small_glwe::crt_1d_lwe
