#include "cypher/small_glwe/residue_pair_form.hpp"

namespace talix::cypher::small_glwe {

bool read_biguint_json(forms::JsonReader& reader, forms::JsonValue& value, BigUint& out) {
  simdjson::ondemand::json_type type{};
  if (!reader.kind(value, type)) return false;
  if (type != simdjson::ondemand::json_type::array) {
    return reader.invalid_type(value, "a sequence of unsigned 32-bit numbers");
  }
  auto& digits = reader.digit_scratch();
  digits.clear();
  std::size_t count = 0;
  const bool complete = reader.for_each_element(value, count, [&](std::size_t, forms::JsonValue& element) {
    std::uint64_t digit = 0;
    if (!reader.u64(element, digit, "u32", UINT32_MAX)) return false;
    digits.push_back(static_cast<std::uint32_t>(digit));
    return true;
  });
  if (!complete) return false;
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
  return reader.read_tuple(value, kSlots, "an array of length 2", [&](std::size_t index, forms::JsonValue& element) {
    return read_biguint_json(reader, element, out[index]);
  });
}

void write_residue_pair_bytes(forms::BinaryWriter& writer, const ResiduePair& pair) {
  writer.biguint(pair[0]);
  writer.biguint(pair[1]);
}

bool read_residue_pair_bytes(forms::BinaryReader& reader, ResiduePair& out) {
  return reader.biguint(out[0]) && reader.biguint(out[1]);
}

}  // namespace talix::cypher::small_glwe
