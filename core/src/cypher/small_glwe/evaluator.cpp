#include "cypher/small_glwe/evaluator.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "cypher/small_glwe/math/implementations.hpp"

namespace talix::cypher::small_glwe {

namespace {

using ElementOperation = void (*)(BigUint&, const BigUint&, const BigUint&, const BigUint&);

// out.bm[i] = operation(lhs.bm[i], rhs.bm[i]) for the body and every mask element (i = 0 .. dg),
// after every check, so a failure leaves out as it was; elements beyond the degree are lhs's.
std::expected<void, GlweEvaluatorError> combine_into(Ciphertext& out, const Ciphertext& lhs, const Ciphertext& rhs,
                                                     const BigUint& q, ElementOperation operation) {
  // A degree above 1 (only possible from a forged stored document) would index past the pair.
  if (!lhs.has_valid_degree() || !rhs.has_valid_degree()) {
    return std::unexpected(GlweEvaluatorError{error::Flag<"CipherDegreeMismatch">{}});
  }
  if (lhs.dg != rhs.dg) return std::unexpected(GlweEvaluatorError{error::Flag<"DegreeMismatch">{}});
  // Refused up front: a fault half-way would leave out partly updated.
  require_non_zero(q);

  // Read before out is written, since out may be either operand.
  const Degree degree = lhs.dg;
  const std::optional<std::uint64_t> level = lhs.lv;
  for (std::size_t i = 0; i < out.bm.size(); ++i) {
    if (i <= degree.value) {
      operation(out.bm[i], lhs.bm[i], rhs.bm[i], q);
    } else if (&out != &lhs) {
      out.bm[i] = lhs.bm[i];
    }
  }
  out.dg = degree;
  out.lv = level;
  return {};
}

}  // namespace

std::expected<void, GlweEvaluatorError> sum_inplace(Ciphertext& lhs, const Ciphertext& rhs, const BigUint& q) {
  return combine_into(lhs, lhs, rhs, q, &math::mod_add_into);
}

std::expected<void, GlweEvaluatorError> sub_inplace(Ciphertext& lhs, const Ciphertext& rhs, const BigUint& q) {
  return combine_into(lhs, lhs, rhs, q, &math::sub_modulus_into);
}

std::expected<void, GlweEvaluatorError> sum_into(Ciphertext& out, const Ciphertext& lhs, const Ciphertext& rhs,
                                                 const BigUint& q) {
  return combine_into(out, lhs, rhs, q, &math::mod_add_into);
}

std::expected<void, GlweEvaluatorError> sub_into(Ciphertext& out, const Ciphertext& lhs, const Ciphertext& rhs,
                                                 const BigUint& q) {
  return combine_into(out, lhs, rhs, q, &math::sub_modulus_into);
}

}  // namespace talix::cypher::small_glwe
