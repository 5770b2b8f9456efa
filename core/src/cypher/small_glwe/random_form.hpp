#pragma once
// The stored form of a random generator: always {"_phantom":null} in JSON and nothing in bytes.
// Its state is never stored; reading makes a brand-new generator seeded from the operating system.

#include <optional>

#include "cypher/small_glwe/random.hpp"
#include "forms/json_reader.hpp"
#include "forms/json_writer.hpp"

namespace talix::cypher::small_glwe {

void write_random_json(forms::JsonWriter& writer);
// Accepts any object or array (its contents are checked and skipped), otherwise "invalid type: ...,
// expected anything at all". On success out holds a fresh generator (InternalFault if the entropy
// source fails).
[[nodiscard]] bool read_random_json(forms::JsonReader& reader, forms::JsonValue& value,
                                    std::optional<SimpleRandomGenerator>& out);

}  // namespace talix::cypher::small_glwe
