#include "cypher/small_glwe/evaluator.hpp"

#include <cstddef>

#include "cypher/small_glwe/math/implementations.hpp"

namespace talix::cypher::small_glwe {

namespace {

using ElementOperation = void (*)(BigUint&, const BigUint&, const BigUint&, const BigUint&);

// Applies `operation` to the body and every mask element (i = 0 .. dg), after every check, so a
// failure leaves lhs as it was. Elements beyond the degree are not touched.
std::expected<void, GlweEvaluatorError> combine_inplace(Ciphertext& lhs, const Ciphertext& rhs, const BigUint& q,
                                                        ElementOperation operation) {
  // A degree above 1 (only possible from a forged stored document) would index past the pair.
  if (!lhs.has_valid_degree() || !rhs.has_valid_degree()) {
    return std::unexpected(GlweEvaluatorError{error::Flag<"CipherDegreeMismatch">{}});
  }
  if (lhs.dg != rhs.dg) return std::unexpected(GlweEvaluatorError{error::Flag<"DegreeMismatch">{}});
  // Refused up front: a fault half-way would leave lhs partly updated.
  require_non_zero(q);

  for (std::size_t i = 0; i <= lhs.dg.value; ++i) operation(lhs.bm[i], lhs.bm[i], rhs.bm[i], q);
  return {};
}

}  // namespace

std::expected<void, GlweEvaluatorError> sum_inplace(Ciphertext& lhs, const Ciphertext& rhs, const BigUint& q) {
  return combine_inplace(lhs, rhs, q, &math::mod_add_into);
}

std::expected<void, GlweEvaluatorError> sub_inplace(Ciphertext& lhs, const Ciphertext& rhs, const BigUint& q) {
  return combine_inplace(lhs, rhs, q, &math::sub_modulus_into);
}

}  // namespace talix::cypher::small_glwe
