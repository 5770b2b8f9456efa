#include "cypher/small_glwe/cypher.hpp"

#include <algorithm>
#include <utility>

#include "cypher/small_glwe/math/implementations.hpp"

namespace talix::cypher::small_glwe {

namespace {
using DegreeMismatch = error::Flag<"DegreeMismatch">;

// (<mask, s> + noise + delta * message) mod q, reduced once at the end: the same residue as
// reducing after every step. The result's storage is taken before the twice larger unreduced sum,
// which goes back to the allocator whole on return, so a long-lived ciphertext leaves no gap
// behind it in the heap.
BigUint encryption_body(const BigUint& q, const BigUint& delta, const BigUint& noise, std::span<const BigUint> mask,
                        const BigUint& message, const ResiduePair& s) {
  BigUint body = BigUint::with_capacity(q.bit_length());
  BigUint unreduced;
  const std::size_t terms = std::min(mask.size(), s.size());
  for (std::size_t i = 0; i < terms; ++i) mpz_addmul(unreduced.get(), mask[i].get(), s[i].get());
  mpz_add(unreduced.get(), unreduced.get(), noise.get());
  mpz_addmul(unreduced.get(), message.get(), delta.get());
  math::mod_into(body, unreduced, q);
  return body;
}

}  // namespace

BigUint a_times_s(std::span<const BigUint> mask, const ResiduePair& s, const BigUint& q) {
  BigUint sum;
  const std::size_t terms = std::min(mask.size(), s.size());
  if (terms == 0) return sum;
  // The first product is the sum so far: written in place, it needs no copy into a zero sum.
  math::mod_prod_into(sum, mask[0], s[0], q);
  BigUint product;
  for (std::size_t i = 1; i < terms; ++i) {
    math::mod_prod_into(product, mask[i], s[i], q);
    math::mod_add_into(sum, sum, product, q);
  }
  return sum;
}

std::expected<void, GlweEncryptError> encrypt_inplace(const BigUint& q, const BigUint& delta,
                                                      const BigUint& noise, std::span<const BigUint> mask,
                                                      const BigUint& message, const ResiduePair& s,
                                                      Ciphertext& ct) {
  // Checked before anything is written, so a forged degree leaves ct as it was.
  if (!ct.has_valid_degree()) return std::unexpected(GlweEncryptError{DegreeMismatch{}});

  // Computed apart from ct, since the caller's mask, noise or message may be elements of ct itself.
  ct.bm[0] = encryption_body(q, delta, noise, mask, message, s);

  const std::size_t copied = std::min<std::size_t>(ct.dg.value, mask.size());
  for (std::size_t i = 0; i < copied; ++i) ct.bm[1 + i] = mask[i];
  return {};
}

std::expected<BigUint, GlweDecryptError> decrypt(const BigUint& q, const BigUint& delta,
                                                 std::span<const BigUint> mask, const ResiduePair& s,
                                                 const Ciphertext& ct) {
  if (!ct.has_valid_degree()) return std::unexpected(GlweDecryptError{DegreeMismatch{}});
  BigUint scaled_message = a_times_s(mask, s, q);
  math::sub_modulus_into(scaled_message, ct.bm[0], scaled_message, q);
  // Every context made here has delta = 1, where the division would only copy the residue.
  if (mpz_cmp_ui(delta.get(), 1) == 0) return scaled_message;
  return math::div_nearest(scaled_message, delta);
}

}  // namespace talix::cypher::small_glwe
