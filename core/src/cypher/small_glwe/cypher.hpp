#pragma once
// The secret-key LWE primitives over one modulus q: body = <mask, s> + noise + delta*m (mod q).

#include <expected>
#include <span>
#include <variant>

#include "cypher/small_glwe/ciphertext.hpp"
#include "error/variant_error.hpp"

namespace talix::cypher::small_glwe {

using GlweEncryptError = std::variant<error::Flag<"DegreeMismatch">>;
using GlweDecryptError = std::variant<error::Flag<"DegreeMismatch">, error::Flag<"TryInto">>;

// sum of mask[i]*s[i] mod q over i < min(len(mask), 2). q must be non-zero.
[[nodiscard]] BigUint a_times_s(std::span<const BigUint> mask, const ResiduePair& s, const BigUint& q);

// Writes body = (<mask, s> + noise + delta*message) mod q into ct.bm[0] and copies the first
// min(ct.dg, len(mask)) mask elements into bm[1..]. DegreeMismatch when ct.dg > 1 (ct untouched).
[[nodiscard]] std::expected<void, GlweEncryptError> encrypt_inplace(
    const BigUint& q, const BigUint& delta, const BigUint& noise, std::span<const BigUint> mask,
    const BigUint& message, const ResiduePair& s, Ciphertext& ct);

// round((ct.bm[0] - <mask, s>) mod q / delta), halves upward. DegreeMismatch when ct.dg > 1.
// q and delta must be non-zero.
[[nodiscard]] std::expected<BigUint, GlweDecryptError> decrypt(const BigUint& q, const BigUint& delta,
                                                               std::span<const BigUint> mask,
                                                               const ResiduePair& s, const Ciphertext& ct);

}  // namespace talix::cypher::small_glwe
