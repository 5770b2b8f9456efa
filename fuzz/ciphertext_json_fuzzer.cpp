// Fuzzes the ciphertext JSON reader and holds its shortcut for the written layout to the general
// reader; whatever it accepts is round tripped and operated on.
#include <cstddef>
#include <cstdint>

#include "cypher/small_glwe/ciphertext_form.hpp"
#include "exercise.hpp"

namespace sg = talix::cypher::small_glwe;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = talix::fuzz::as_text(data, size);
  const auto document = sg::ciphertext_from_json(text);
  // The shortcut for the writer's own layout must never change what is read, or what is refused.
  const auto by_general_reader = sg::ciphertext_from_json_document(text);
  if (document.has_value() != by_general_reader.has_value()) __builtin_trap();
  if (document ? *document != *by_general_reader : document.error().message != by_general_reader.error().message) {
    __builtin_trap();
  }
  if (document) talix::fuzz::exercise(*document);
  return 0;
}
