#pragma once
// Scheme-level encryption and decryption: draws the mask, chooses the moduli, carries the level.

#include <expected>
#include <optional>
#include <variant>

#include "cypher/small_glwe/ciphertext.hpp"
#include "cypher/small_glwe/crt.hpp"
#include "cypher/small_glwe/crt_1d_lwe/parameters.hpp"
#include "cypher/small_glwe/cypher.hpp"
#include "cypher/small_glwe/plaintext.hpp"
#include "cypher/small_glwe/random.hpp"
#include "error/variant_error.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {

// The error of looking up the parameters' allocator.
using AllocatorLookupError = std::variant<error::Flag<"NoAllocator">>;

using CrtLweEncryptError = std::variant<
    error::Wrapped<"SecureRandomBit", RandomError>, error::Flag<"UnsupportedKeyType">,
    error::Wrapped<"CiphertextCreation", CiphertextCreationError>,
    error::Wrapped<"InternalEncryption", GlweEncryptError>, error::Wrapped<"CrtConversion", CrtEngineError>,
    error::Flag<"MaxErrorNotFound">, error::Wrapped<"GetAllocator", AllocatorLookupError>,
    error::Flag<"SignedNumberOutOfRange">, error::Flag<"UnsignedNumberOutOfRange">,
    error::Flag<"UnsupportedColRange">>;

using CrtLweDecryptError =
    std::variant<error::Flag<"UnsupportedKeyType">, error::Wrapped<"InternalDecryption", GlweDecryptError>,
                 error::Wrapped<"GetAllocator", AllocatorLookupError>>;

// The key of `encrypt`: the secret container and the shadow modulus (absent means 1).
struct EncryptionKey {
  const ResiduePair& secret;
  std::optional<BigUint> shadow;
};

// b = (a*s0 + delta*m[0]) mod Q with a fresh mask a uniform in [0, q); lv copied from the plaintext.
[[nodiscard]] std::expected<Ciphertext, CrtLweEncryptError> encrypt(const Parameters& parameters,
                                                                    const CrtEngine& engine,
                                                                    const EncryptionKey& key,
                                                                    const Plaintext& plaintext);

// [round((b - a*s0) mod q / delta), 0] with ct's level. Logs "decrypting" at trace level.
[[nodiscard]] std::expected<Plaintext, CrtLweDecryptError> decrypt(const Parameters& parameters,
                                                                   const ResiduePair& secret,
                                                                   const Ciphertext& ct);

// What decryption modulo the first prime p1 needs of the key: s0 mod p1. Derived from the key, so
// as secret as the key; its integer wipes its limbs when released.
struct FirstResidueKey {
  BigUint s0;
};

// The key of decrypt_first_residue, present only when the residue modulo p1 of decrypt's message
// is that of b - a*s0 itself: delta is 1 (no rounding division) and p1 divides a non-zero q.
[[nodiscard]] std::optional<FirstResidueKey> first_residue_key(const Parameters& parameters, const BigUint& p1,
                                                               const ResiduePair& secret);

// [(b - a*s0) mod p1, 0] with ct's level: congruent modulo p1 to what decrypt returns, which is all
// the decodings read, at a fraction of the cost (2,049-bit instead of 5,120-bit work). key comes
// from first_residue_key for these parameters and this p1. Logs and fails as decrypt does.
[[nodiscard]] std::expected<Plaintext, CrtLweDecryptError> decrypt_first_residue(const Parameters& parameters,
                                                                                 const BigUint& p1,
                                                                                 const FirstResidueKey& key,
                                                                                 const Ciphertext& ct);

}  // namespace talix::cypher::small_glwe::crt_1d_lwe
