#include "api/ziruv/api_error.hpp"

#include <string_view>

namespace talix::api::ziruv {

namespace {

// Each variant's text: a fixed message, or a prefix followed by the payload's debug form.
constexpr std::string_view text_of(std::string_view variant_name) {
  if (variant_name == "MissingContext") return "missing context";
  if (variant_name == "MissingPrime") return "missing prime in search function";
  if (variant_name == "MissingCrtEngine") return "missing crt engine";
  if (variant_name == "MissingCrtBasis") return "missing crt basis";
  if (variant_name == "CrtEngineGeneration") return "missing crt engine: ";
  if (variant_name == "ParametersCreation") return "parameter creation error: ";
  if (variant_name == "SecretKeyCreation") return "secret key creation error: ";
  if (variant_name == "RelinKeyGeneration") return "relin key gey error: ";
  return "public keys gen error: ";
}

}  // namespace

std::string display(const ContextCreationError& error) {
  return std::visit(
      [](const auto& alternative) {
        std::string text(text_of(alternative.name));
        if constexpr (error::HasPayload<std::decay_t<decltype(alternative)>>) text += error::debug(alternative.inner);
        return text;
      },
      error);
}

std::string display(const CrtEngineGenerationError& /*error*/) { return "coulde not create CRT engine"; }

}  // namespace talix::api::ziruv
