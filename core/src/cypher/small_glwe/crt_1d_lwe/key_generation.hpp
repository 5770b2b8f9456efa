#pragma once
// The key material of a secret context: secret key, relinearisation key, public-key bundle.

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "cypher/small_glwe/crt.hpp"
#include "cypher/small_glwe/crt_1d_lwe/cypher.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/encoding_error.hpp"
#include "cypher/small_glwe/crt_1d_lwe/parameters.hpp"
#include "cypher/small_glwe/crt_1d_lwe/public_keys.hpp"
#include "cypher/small_glwe/relin_key.hpp"
#include "cypher/small_glwe/secret_key.hpp"
#include "error/variant_error.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {

using SecretKeyGenError = std::variant<error::Wrapped<"SecureRandomBit", RandomError>, error::Flag<"Allocator">>;

using RelinKeyGenError = std::variant<
    error::Wrapped<"Encryption", GlweEncryptError>, error::Flag<"SecretKeyDimensionNotSupported">,
    error::Wrapped<"CiphertextCreation", CiphertextCreationError>, error::Wrapped<"SecureRandomBit", RandomError>,
    error::Flag<"MaxErrorNotFound">, error::Wrapped<"CrtConversion", CrtEngineError>, error::Flag<"Allocator">>;

using PublicKeysGenError =
    std::variant<error::Wrapped<"Encryption", CrtLweEncryptError>, error::Wrapped<"Encoding", encoding::EncodingError>,
                 error::Flag<"MissingMaxM">>;

// [s0, 0] with s0 uniform in [0, q), drawn from a private generator seeded from the OS.
[[nodiscard]] std::expected<SecretKey, SecretKeyGenError> secret_key_from_parameters(const Parameters& parameters);

// An encryption of s0^2 mod q with mask 0 and noise from_crt([0, r]), r uniform in [0, p2): the
// noise vanishes modulo p1. Degree 1, no level.
[[nodiscard]] std::expected<RelinKey, RelinKeyGenError> relin_key_from_parameters(const Parameters& parameters,
                                                                                 const CrtEngine& engine,
                                                                                 const SecretKey& secret);

// em1 = encryption of p1 - 1 (drawn first), then e1 = encryption of 1.0 at the parameters' precision.
[[nodiscard]] std::expected<PublicKeys, PublicKeysGenError> generate_public_keys(
    const Parameters& parameters, const CrtEngine& engine, const std::optional<BigUint>& shadow,
    const SecretKey& secret, std::uint32_t radix);

}  // namespace talix::cypher::small_glwe::crt_1d_lwe
