#pragma once
#include <string>
#include <variant>

#include "cypher/small_glwe/crt.hpp"
#include "cypher/small_glwe/crt_1d_lwe/key_generation.hpp"
#include "cypher/small_glwe/crt_1d_lwe/parameters.hpp"
#include "error/variant_error.hpp"

namespace talix::api::ziruv {

using ContextCreationError = std::variant<
    error::Flag<"MissingContext">, error::Flag<"MissingPrime">, error::Flag<"MissingCrtEngine">,
    error::Flag<"MissingCrtBasis">,
    error::Wrapped<"CrtEngineGeneration", cypher::small_glwe::CrtEngineError>,
    error::Wrapped<"ParametersCreation", cypher::small_glwe::crt_1d_lwe::ParametersError>,
    error::Wrapped<"SecretKeyCreation", cypher::small_glwe::crt_1d_lwe::SecretKeyGenError>,
    error::Wrapped<"RelinKeyGeneration", cypher::small_glwe::crt_1d_lwe::RelinKeyGenError>,
    error::Wrapped<"PublicKeysGeneration", cypher::small_glwe::crt_1d_lwe::PublicKeysGenError>>;

// The text users read, e.g. "relin key gey error: SecureRandomBit(MutexPoison)". The wording
// (typos included) is matched by stored callers and stays as it is.
[[nodiscard]] std::string display(const ContextCreationError& error);

// Rebuilding a stored secret context's engine failed; the cause is not kept.
struct CrtEngineGenerationError {};
[[nodiscard]] std::string display(const CrtEngineGenerationError& error);

}  // namespace talix::api::ziruv
