#pragma once
// The stored form the key records share, each a record of one field: {"s":...} for a SecretKey,
// {"col":...} for a PublicKey and {"k":...} for a RelinKey, or a one-element array, in JSON; the
// field alone in bytes. The readers skip unknown keys, fail with the reader's texts, and hold a
// key's residues to their stored size.

#include <concepts>

#include "cypher/small_glwe/public_key.hpp"
#include "cypher/small_glwe/relin_key.hpp"
#include "cypher/small_glwe/secret_key.hpp"
#include "forms/binary_reader.hpp"
#include "forms/binary_writer.hpp"
#include "forms/json_reader.hpp"
#include "forms/json_writer.hpp"

namespace talix::cypher::small_glwe {

template <class Record>
concept KeyRecord = std::same_as<Record, SecretKey> || std::same_as<Record, PublicKey> || std::same_as<Record, RelinKey>;

template <KeyRecord Record>
void write_key_record_json(forms::JsonWriter& writer, const Record& value);
template <KeyRecord Record>
[[nodiscard]] bool read_key_record_json(forms::JsonReader& reader, forms::JsonValue& value, Record& out);
template <KeyRecord Record>
void write_key_record_bytes(forms::BinaryWriter& writer, const Record& value);
template <KeyRecord Record>
[[nodiscard]] bool read_key_record_bytes(forms::BinaryReader& reader, Record& out);

}  // namespace talix::cypher::small_glwe
