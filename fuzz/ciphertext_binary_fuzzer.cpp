// Fuzzes the ciphertext binary reader; whatever it accepts is round tripped and operated on.
#include <cstddef>
#include <cstdint>

#include "cypher/small_glwe/ciphertext_form.hpp"
#include "exercise.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto document = talix::cypher::small_glwe::ciphertext_from_bytes(talix::fuzz::as_bytes(data, size));
  if (document) talix::fuzz::exercise(*document);
  return 0;
}
