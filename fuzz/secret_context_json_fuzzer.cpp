// Fuzzes the secret context JSON reader; whatever it accepts is round tripped and operated on.
#include <cstddef>
#include <cstdint>

#include "api/ziruv/context_form.hpp"
#include "exercise.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto document = talix::api::ziruv::secret_context_from_json(talix::fuzz::as_text(data, size));
  if (document) talix::fuzz::exercise(*document);
  return 0;
}
