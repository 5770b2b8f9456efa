#pragma once
// Computation on ciphertexts through a context of either kind, with the context's own parameters
// and keys. Their error is EvaluationError, whose text is made in api_error.hpp.

#include <expected>

#include "api/ziruv/api_error.hpp"
#include "api/ziruv/context.hpp"
#include "cypher/small_glwe/ciphertext.hpp"
#include "cypher/small_glwe/crt_1d_lwe/evaluator/evaluator.hpp"

namespace talix::api::ziruv {

// c1 + c2, at the larger of the two levels.
template <class Marker>
[[nodiscard]] std::expected<sg::Ciphertext, EvaluationError> sum(const Context<Marker>& context,
                                                                 const sg::Ciphertext& c1, const sg::Ciphertext& c2) {
  return lwe::evaluator::sum(context.parameters, c1, c2);
}

// c1 - c2, at the larger of the two levels.
template <class Marker>
[[nodiscard]] std::expected<sg::Ciphertext, EvaluationError> sub(const Context<Marker>& context,
                                                                 const sg::Ciphertext& c1, const sg::Ciphertext& c2) {
  return lwe::evaluator::sub(context.parameters, c1, c2);
}

// c1 * c2 relinearised with the context's relinearisation key, at the sum of the two levels.
template <class Marker>
[[nodiscard]] std::expected<sg::Ciphertext, EvaluationError> mul(const Context<Marker>& context,
                                                                 const sg::Ciphertext& c1, const sg::Ciphertext& c2) {
  return lwe::evaluator::mul_relin(context.parameters, context.relin_key, c1, c2);
}

// c1 / scalar. The public keys used are the context's public_keys record, never its encryption key
// (which, for a public context, is a record of the same type).
template <class Marker>
[[nodiscard]] std::expected<sg::Ciphertext, EvaluationError> div_by_scalar(const Context<Marker>& context,
                                                                           const sg::Ciphertext& c1, double scalar) {
  return lwe::evaluator::div_by_scalar(context.parameters, c1, scalar, context.relin_key, context.public_keys);
}

}  // namespace talix::api::ziruv
