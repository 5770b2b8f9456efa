#pragma once
// The stored form of the scheme parameters: {"dg":..,"d":[..],"q":[..],"fp":..,"random":{"_phantom":null},
// "ten":[..],"enc_of_1":..} or the same values as an array. Reading makes a fresh generator and
// installs the default collection allocator.

#include <optional>

#include "cypher/small_glwe/crt_1d_lwe/parameters.hpp"
#include "forms/binary_reader.hpp"
#include "forms/binary_writer.hpp"
#include "forms/json_reader.hpp"
#include "forms/json_writer.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {

void write_parameters_json(forms::JsonWriter& writer, const Parameters& parameters);
// Object form: a repeated key takes the last value, an unknown key fails with
// "unknown key on parsing: \"key\"", and the first missing key is reported ("missing degree", ...).
// A zero modulus or delta fails ("invalid value: zero modulus, expected a non-zero integer"):
// every operation divides by them.
[[nodiscard]] bool read_parameters_json(forms::JsonReader& reader, forms::JsonValue& value,
                                        std::optional<Parameters>& out);

void write_parameters_bytes(forms::BinaryWriter& writer, const Parameters& parameters);
[[nodiscard]] bool read_parameters_bytes(forms::BinaryReader& reader, std::optional<Parameters>& out);

}  // namespace talix::cypher::small_glwe::crt_1d_lwe
