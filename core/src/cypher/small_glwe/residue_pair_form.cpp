/*
 * Converts big integers and residue pairs to and from JSON and bytes. A JSON integer is an array
 * of 32-bit digits, and a pair is a two-element array of such integers. In bytes the two integers
 * follow one another, element 0 first.
 */
#include "cypher/small_glwe/residue_pair_form.hpp"

namespace talix::cypher::small_glwe {

bool read_biguint_json(forms::JsonReader& reader, forms::JsonValue& value, BigUint& out) {
  simdjson::ondemand::json_type type{};
  if (!reader.kind(value, type)) return false;
  if (type != simdjson::ondemand::json_type::array) {
    return reader.invalid_type(value, "a sequence of unsigned 32-bit numbers");
  }
  // Digits go into the reader's scratch buffer and are consumed by from_digits32 before the next
  // integer reuses it.
  forms::DigitBuffer& digits = reader.digit_scratch();
  if (!reader.u32_array(value, digits)) return false;
  // Least significant digit first: [5, 1] gives 5 + 1·2^32 = 4294967301.
  out = BigUint::from_digits32(digits);
  return true;
}

void write_residue_pair_json(forms::JsonWriter& writer, const ResiduePair& pair) {
  writer.begin_array();
  writer.biguint(pair[0]);
  writer.biguint(pair[1]);
  writer.end_array();
}

bool read_residue_pair_json(forms::JsonReader& reader, forms::JsonValue& value, ResiduePair& out) {
  // read_tuple wants exactly kSlots (2) elements, filling out[0] then out[1].
  return reader.read_tuple(value, kSlots, "an array of length 2", [&](std::size_t index, forms::JsonValue& element) {
    return read_biguint_json(reader, element, out[index]);
  });
}

void write_residue_pair_bytes(forms::BinaryWriter& writer, const ResiduePair& pair) {
  writer.biguint(pair[0]);
  writer.biguint(pair[1]);
}

bool read_residue_pair_bytes(forms::BinaryReader& reader, ResiduePair& out) {
  // The && stops at the first failure, leaving out[1] untouched when out[0] fails.
  return reader.biguint(out[0]) && reader.biguint(out[1]);
}

}  // namespace talix::cypher::small_glwe
