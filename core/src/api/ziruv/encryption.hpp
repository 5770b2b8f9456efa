#pragma once
// Typed encryption and decryption on a secret context. Their errors and texts live in api_error.hpp.

#include <expected>

#include "api/ziruv/api_error.hpp"
#include "api/ziruv/context.hpp"
#include "cypher/small_glwe/ciphertext.hpp"

namespace talix::api::ziruv {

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
