/*
 * Turns each API error into the text users read. It matches the held alternative by its name or
 * type, and for alternatives that carry a payload it appends the payload's debug form or its name.
 */
#include "api/ziruv/api_error.hpp"

#include <string_view>

namespace talix::api::ziruv {

namespace {

// Each context-creation variant's text: a fixed message, or a prefix followed by the payload's debug form.
constexpr std::string_view text_of(std::string_view variant_name) {
  // Only names of ContextCreationError alternatives reach this function, so any name not listed
  // here, which leaves only PublicKeysGeneration, gets the last prefix.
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
        // A flag such as MissingPrime yields just "missing prime in search function". A wrapped
        // alternative such as ParametersCreation yields "parameter creation error: " followed by
        // its payload's debug form.
        std::string text(text_of(alternative.name));
        if constexpr (error::HasPayload<std::decay_t<decltype(alternative)>>) text += error::debug(alternative.inner);
        return text;
      },
      error);
}

std::string display(const EncryptionError& error) {
  if (const auto* encryption = std::get_if<error::Wrapped<"Encryption", lwe::CrtLweEncryptError>>(&error)) {
    return "encryption error: " + error::debug(encryption->inner);
  }
  if (const auto* encoding = std::get_if<error::Wrapped<"Encoding", lwe::encoding::EncodingError>>(&error)) {
    // Only the encoding error's variant name is appended, not its debug form.
    return "encoding error: " + std::string(error::name_of(encoding->inner));
  }
  // Reached only for the remaining alternative, MissingCrtEngine.
  return "missing crt engine";
}

std::string display(const DecryptionError& error) {
  if (const auto* decryption = std::get_if<error::Wrapped<"Decryption", lwe::CrtLweDecryptError>>(&error)) {
    return "decryption error: " + error::debug(decryption->inner);
  }
  const std::string_view name = error::name_of(error);
  if (name == "MissingContext") return "missing context";
  if (name == "MissingCrtEngine") return "missing crt engine";
  // The decoding payload is not shown. The one name left after these checks, Unsupported, falls
  // through to the last text.
  if (name == "Decoding") return "decoding error";
  return "todo: unsupported";
}

std::string display(const EvaluationError& error) { return "evaluation error: " + error::debug(error); }

std::string display(const CrtEngineGenerationError& /*error*/) { return "coulde not create CRT engine"; }

}  // namespace talix::api::ziruv
