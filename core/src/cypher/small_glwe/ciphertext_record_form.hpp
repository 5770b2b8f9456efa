#pragma once
// A ciphertext as a field of other records: {"dg":1,"bm":[[...],[...]],"lv":null} in JSON; degree,
// body, mask and a tagged level in bytes. A degree above 1 is read as stored; the operations that
// need the mask refuse it.

#include <optional>
#include <vector>

#include "cypher/small_glwe/ciphertext.hpp"
#include "forms/binary_reader.hpp"
#include "forms/binary_writer.hpp"
#include "forms/json_reader.hpp"
#include "forms/json_writer.hpp"

namespace talix::cypher::small_glwe {

void write_ciphertext_json(forms::JsonWriter& writer, const Ciphertext& ct);
// An object or an array of three values; "lv" may be missing or null.
[[nodiscard]] bool read_ciphertext_json(forms::JsonReader& reader, forms::JsonValue& value, Ciphertext& out);

void write_ciphertext_bytes(forms::BinaryWriter& writer, const Ciphertext& ct);
[[nodiscard]] bool read_ciphertext_bytes(forms::BinaryReader& reader, Ciphertext& out);

// An optional list of ciphertexts: null or an array in JSON, a tag then a count in bytes.
void write_ciphertext_list_json(forms::JsonWriter& writer, const std::optional<std::vector<Ciphertext>>& list);
[[nodiscard]] bool read_ciphertext_list_json(forms::JsonReader& reader, forms::JsonValue& value,
                                             std::optional<std::vector<Ciphertext>>& out);
void write_ciphertext_list_bytes(forms::BinaryWriter& writer, const std::optional<std::vector<Ciphertext>>& list);
[[nodiscard]] bool read_ciphertext_list_bytes(forms::BinaryReader& reader,
                                              std::optional<std::vector<Ciphertext>>& out);

}  // namespace talix::cypher::small_glwe
