#pragma once
// Typed encryption and decryption on a secret context, and the API's error texts.

#include <expected>
#include <string>
#include <variant>

#include "api/ziruv/context.hpp"
#include "cypher/small_glwe/ciphertext.hpp"
#include "cypher/small_glwe/crt_1d_lwe/cypher.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/encoding_error.hpp"
#include "cypher/small_glwe/crt_1d_lwe/evaluator/evaluator.hpp"
#include "error/variant_error.hpp"

namespace talix::api::ziruv {

using EncryptionError =
    std::variant<error::Wrapped<"Encryption", lwe::CrtLweEncryptError>, error::Flag<"MissingCrtEngine">,
                 error::Wrapped<"Encoding", lwe::encoding::EncodingError>>;

using DecryptionError =
    std::variant<error::Wrapped<"Decryption", lwe::CrtLweDecryptError>, error::Flag<"MissingContext">,
                 error::Flag<"MissingCrtEngine">, error::Wrapped<"Decoding", lwe::encoding::DecodingError>,
                 error::Flag<"Unsupported">>;

// Wraps the evaluator's error; made by the callers of the evaluator.
struct EvaluationError {
  lwe::evaluator::CrtLweEvaluatorError inner;
};

// "encryption error: <debug>", "missing crt engine", "encoding error: <name>".
[[nodiscard]] std::string display(const EncryptionError& error);
// "decryption error: <debug>", "missing context", "missing crt engine", "decoding error", "todo: unsupported".
[[nodiscard]] std::string display(const DecryptionError& error);
// "evaluation error: <debug>".
[[nodiscard]] std::string display(const EvaluationError& error);

// The double at the context's precision (the ciphertext's level).
[[nodiscard]] std::expected<sg::Ciphertext, EncryptionError> encrypt(const SecretContext& context, double x);
// The integer, level absent. OutOfRange outside what decodes back unchanged.
[[nodiscard]] std::expected<sg::Ciphertext, EncryptionError> encrypt(const SecretContext& context, BigInt v);
// The double with as many fraction digits as the ciphertext's level.
[[nodiscard]] std::expected<double, DecryptionError> decrypt_double(const SecretContext& context,
                                                                   const sg::Ciphertext& ct);
// The centred integer; the level is ignored (a float decrypts to its scaled integer).
[[nodiscard]] std::expected<BigInt, DecryptionError> decrypt_bigint(const SecretContext& context,
                                                                   const sg::Ciphertext& ct);
// A deep copy of ct; logs one warning under "talix::api::ziruv".
[[nodiscard]] sg::Ciphertext partial_decrypt(const SecretContext& context, const sg::Ciphertext& ct);

}  // namespace talix::api::ziruv
