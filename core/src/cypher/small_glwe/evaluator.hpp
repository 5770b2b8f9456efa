#pragma once
// The linear homomorphic operations on ciphertexts of one modulus.

#include <expected>
#include <variant>

#include "cypher/small_glwe/ciphertext.hpp"
#include "error/variant_error.hpp"

namespace talix::cypher::small_glwe {

using GlweEvaluatorError =
    std::variant<error::Flag<"DegreeMismatch">, error::Flag<"CipherDegreeMismatch">,
                 error::Flag<"RelinKeyDegreeMismatch">, error::Wrapped<"CiphertextCreation", CiphertextCreationError>>;

// lhs.bm[i] = (lhs.bm[i] + rhs.bm[i]) mod q for i = 0 .. dg. DegreeMismatch when the degrees differ,
// CipherDegreeMismatch when either degree exceeds 1; lhs is unchanged on failure. lhs.lv is kept.
[[nodiscard]] std::expected<void, GlweEvaluatorError> sum_inplace(Ciphertext& lhs, const Ciphertext& rhs,
                                                                  const BigUint& q);
// As sum_inplace with lhs.bm[i] = sub_modulus(lhs.bm[i], rhs.bm[i], q).
[[nodiscard]] std::expected<void, GlweEvaluatorError> sub_inplace(Ciphertext& lhs, const Ciphertext& rhs,
                                                                  const BigUint& q);

// out = what sum_inplace makes of a copy of lhs, without the copy: out takes lhs's degree, level and
// any element beyond the degree, and reuses its own integers' room. out may be lhs or rhs. Same
// errors as sum_inplace; out is unchanged on failure.
[[nodiscard]] std::expected<void, GlweEvaluatorError> sum_into(Ciphertext& out, const Ciphertext& lhs,
                                                               const Ciphertext& rhs, const BigUint& q);
// As sum_into for sub_inplace.
[[nodiscard]] std::expected<void, GlweEvaluatorError> sub_into(Ciphertext& out, const Ciphertext& lhs,
                                                               const Ciphertext& rhs, const BigUint& q);

}  // namespace talix::cypher::small_glwe
