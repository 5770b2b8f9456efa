#pragma once
// The stored forms of a big integer (its minimal base-2^32 digits) and of a residue pair (two of
// them, element 0 first). The pair is also the form of a CrtBasis, a SecretKey and a PublicKey.

#include "cypher/small_glwe/residue_pair.hpp"
#include "forms/binary_reader.hpp"
#include "forms/binary_writer.hpp"
#include "forms/json_reader.hpp"
#include "forms/json_writer.hpp"

namespace talix::cypher::small_glwe {

// An array of 32-bit digits, least significant first; zero digits at the top are accepted. Fails
// with "invalid type: ..., expected a sequence of unsigned 32-bit numbers" or a digit out of range.
[[nodiscard]] bool read_biguint_json(forms::JsonReader& reader, forms::JsonValue& value, BigUint& out);

void write_residue_pair_json(forms::JsonWriter& writer, const ResiduePair& pair);
// An array of exactly two big integers ("an array of length 2").
[[nodiscard]] bool read_residue_pair_json(forms::JsonReader& reader, forms::JsonValue& value, ResiduePair& out);

void write_residue_pair_bytes(forms::BinaryWriter& writer, const ResiduePair& pair);
[[nodiscard]] bool read_residue_pair_bytes(forms::BinaryReader& reader, ResiduePair& out);

}  // namespace talix::cypher::small_glwe
