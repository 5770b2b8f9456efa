#pragma once
// Every error type of the API and its display text: the one place the texts users read are made.
// The bindings pass these texts on unchanged; the readers of stored contexts quote one of them.

#include <string>
#include <variant>

#include "cypher/small_glwe/crt.hpp"
#include "cypher/small_glwe/crt_1d_lwe/cypher.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/encoding_error.hpp"
#include "cypher/small_glwe/crt_1d_lwe/evaluator/evaluator.hpp"
#include "cypher/small_glwe/crt_1d_lwe/key_generation.hpp"
#include "cypher/small_glwe/crt_1d_lwe/parameters.hpp"
#include "error/variant_error.hpp"

namespace talix::api::ziruv {

namespace sg = cypher::small_glwe;
namespace lwe = cypher::small_glwe::crt_1d_lwe;

// Why a context could not be made, converted or cloned.
using ContextCreationError = std::variant<
    error::Flag<"MissingContext">, error::Flag<"MissingPrime">, error::Flag<"MissingCrtEngine">,
    error::Flag<"MissingCrtBasis">,
    error::Wrapped<"CrtEngineGeneration", sg::CrtEngineError>,
    error::Wrapped<"ParametersCreation", lwe::ParametersError>,
    error::Wrapped<"SecretKeyCreation", lwe::SecretKeyGenError>,
    error::Wrapped<"RelinKeyGeneration", lwe::RelinKeyGenError>,
    error::Wrapped<"PublicKeysGeneration", lwe::PublicKeysGenError>>;

// Why a value could not be encrypted under a secret context.
using EncryptionError =
    std::variant<error::Wrapped<"Encryption", lwe::CrtLweEncryptError>, error::Flag<"MissingCrtEngine">,
                 error::Wrapped<"Encoding", lwe::encoding::EncodingError>>;

// Why a ciphertext could not be decrypted under a secret context.
using DecryptionError =
    std::variant<error::Wrapped<"Decryption", lwe::CrtLweDecryptError>, error::Flag<"MissingContext">,
                 error::Flag<"MissingCrtEngine">, error::Wrapped<"Decoding", lwe::encoding::DecodingError>,
                 error::Flag<"Unsupported">>;

// Why an evaluation failed: the evaluator's error itself, since the API adds no failure of its own;
// so the evaluator's result is passed on as it is, without moving the ciphertext into another type.
using EvaluationError = lwe::evaluator::CrtLweEvaluatorError;

// Rebuilding a stored secret context's engine failed; the cause is not kept.
struct CrtEngineGenerationError {};

// The texts users read. The wording (typos included) is matched by stored callers and stays as it is.
// "missing context", "missing prime in search function", "missing crt engine", "missing crt basis", or a
// prefix and the cause's debug form, e.g. "relin key gey error: SecureRandomBit(MutexPoison)".
[[nodiscard]] std::string display(const ContextCreationError& error);
// "encryption error: <debug>", "missing crt engine", "encoding error: <name>".
[[nodiscard]] std::string display(const EncryptionError& error);
// "decryption error: <debug>", "missing context", "missing crt engine", "decoding error", "todo: unsupported".
[[nodiscard]] std::string display(const DecryptionError& error);
// "evaluation error: <debug>".
[[nodiscard]] std::string display(const EvaluationError& error);
// "coulde not create CRT engine".
[[nodiscard]] std::string display(const CrtEngineGenerationError& error);

}  // namespace talix::api::ziruv
