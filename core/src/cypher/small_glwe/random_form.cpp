/*
 * Writes a fixed {"_phantom":null} for a generator. On reading, it accepts and discards any object
 * or array and returns a new generator seeded from the operating system.
 */
#include "cypher/small_glwe/random_form.hpp"

namespace talix::cypher::small_glwe {

void write_random_json(forms::JsonWriter& writer) {
  writer.begin_object();
  writer.key("_phantom");
  writer.null();
  writer.end_object();
}

bool read_random_json(forms::JsonReader& reader, forms::JsonValue& value, std::optional<SimpleRandomGenerator>& out) {
  simdjson::ondemand::json_type type{};
  if (!reader.kind(value, type)) return false;
  if (type != simdjson::ondemand::json_type::object && type != simdjson::ondemand::json_type::array) {
    return reader.invalid_type(value, "anything at all");
  }
  // The body is skipped before seeding, so a malformed body fails without drawing entropy.
  if (!reader.skip(value)) return false;
  out = SimpleRandomGenerator::from_entropy();
  return true;
}

}  // namespace talix::cypher::small_glwe
