#include "cypher/small_glwe/math/implementations.hpp"

#include <utility>

namespace talix::cypher::small_glwe::math {

namespace {

// Runs `compute(result)` with a result that is never the modulus itself: the computations below
// overwrite their result before their last use of the modulus, so an `out` aliasing `m` gets a scratch.
template <class Compute>
void write_avoiding_modulus(BigUint& out, const BigUint& m, Compute compute) {
  if (&out != &m) {
    compute(out);
    return;
  }
  BigUint scratch;
  compute(scratch);
  out = std::move(scratch);
}

// result -= m, for result >= m > 0, on result's own limbs: mpz_sub would first grow result by a
// limb, and a sum made in room for one limb more than m would then keep a larger block for life.
void subtract_no_larger(BigUint& result, const BigUint& m) {
  const auto size = static_cast<mp_size_t>(mpz_size(result.get()));
  mp_limb_t* const limbs = mpz_limbs_modify(result.get(), size);
  mpn_sub(limbs, limbs, size, mpz_limbs_read(m.get()), static_cast<mp_size_t>(mpz_size(m.get())));
  mpz_limbs_finish(result.get(), size);
}

}  // namespace

BigUint div_nearest(const BigUint& a, const BigUint& b) {
  require_non_zero(b);
  BigUint quotient;
  BigUint remainder;
  mpz_tdiv_qr(quotient.get(), remainder.get(), a.get(), b.get());
  // floor(a/b + 1/2): the quotient goes up exactly when the remainder is at least half the divisor.
  mpz_mul_2exp(remainder.get(), remainder.get(), 1);
  if (mpz_cmp(remainder.get(), b.get()) >= 0) mpz_add_ui(quotient.get(), quotient.get(), 1);
  return quotient;
}

void mod_prod_into(BigUint& out, const BigUint& a, const BigUint& b, const BigUint& m) {
  require_non_zero(m);
  write_avoiding_modulus(out, m, [&](BigUint& result) {
    mpz_mul(result.get(), a.get(), b.get());
    mpz_mod(result.get(), result.get(), m.get());
  });
}

void mod_add_into(BigUint& out, const BigUint& a, const BigUint& b, const BigUint& m) {
  require_non_zero(m);
  write_avoiding_modulus(out, m, [&](BigUint& result) {
    mpz_add(result.get(), a.get(), b.get());
    // Reduced operands give a sum below 2m: one subtraction reduces it, far cheaper than a division.
    if (mpz_cmp(result.get(), m.get()) < 0) return;
    subtract_no_larger(result, m);
    if (mpz_cmp(result.get(), m.get()) >= 0) mpz_mod(result.get(), result.get(), m.get());
  });
}

void sub_modulus_into(BigUint& out, const BigUint& a, const BigUint& b, const BigUint& m) {
  const int order = mpz_cmp(a.get(), b.get());
  if (order == 0) {
    // Equal operands give zero whatever the modulus, zero included.
    mpz_set_ui(out.get(), 0);
    return;
  }
  require_non_zero(m);
  write_avoiding_modulus(out, m, [&](BigUint& result) {
    mpz_sub(result.get(), a.get(), b.get());
    if (order < 0) {
      // a + (m - b), formed as (a - b) + m: it lies in [0, m) whenever b <= m, with no reduction.
      mpz_add(result.get(), result.get(), m.get());
      // Still negative only when b > m, where reducing b modulo m first gives the floor remainder.
      if (mpz_sgn(result.get()) >= 0) return;
    } else if (mpz_cmp(result.get(), m.get()) < 0) {
      // a - b with a reduced is already below m: no division needed.
      return;
    }
    mpz_mod(result.get(), result.get(), m.get());
  });
}

void mod_into(BigUint& out, const BigUint& a, const BigUint& m) {
  require_non_zero(m);
  write_avoiding_modulus(out, m, [&](BigUint& result) { mpz_mod(result.get(), a.get(), m.get()); });
}

BigUint mod_prod(const BigUint& a, const BigUint& b, const BigUint& m) {
  BigUint result;
  mod_prod_into(result, a, b, m);
  return result;
}

BigUint mod_add(const BigUint& a, const BigUint& b, const BigUint& m) {
  BigUint result;
  mod_add_into(result, a, b, m);
  return result;
}

BigUint sub_modulus(const BigUint& a, const BigUint& b, const BigUint& m) {
  BigUint result;
  sub_modulus_into(result, a, b, m);
  return result;
}

BigUint mod_sub(const BigUint& a, const BigUint& b, const BigUint& m) { return sub_modulus(a, b, m); }

std::tuple<BigInt, BigInt, BigInt> xgcd(const BigUint& a, const BigUint& b) {
  BigInt old_r = a;
  BigInt r = b;
  BigInt old_s(1);
  BigInt s(0);
  BigInt old_t(0);
  BigInt t(1);
  BigInt quotient;
  while (!r.is_zero()) {
    // (old_r, r) = (r, old_r mod r), and the same step on both coefficient pairs:
    // (old_x, x) = (x, old_x - quotient * x), done in place and then swapped.
    mpz_tdiv_qr(quotient.get(), old_r.get(), old_r.get(), r.get());
    mpz_swap(old_r.get(), r.get());
    mpz_submul(old_s.get(), quotient.get(), s.get());
    mpz_swap(old_s.get(), s.get());
    mpz_submul(old_t.get(), quotient.get(), t.get());
    mpz_swap(old_t.get(), t.get());
  }
  return {std::move(old_r), std::move(old_s), std::move(old_t)};
}

std::optional<BigUint> try_invert(const BigUint& a, const BigUint& m) {
  if (a.is_zero()) return std::nullopt;
  auto [g, x, y] = xgcd(a, m);
  if (g != 1) return std::nullopt;
  // |x| < m, so one addition brings a negative coefficient into [0, m); a positive one is kept as is.
  if (x.is_negative()) mpz_add(x.get(), x.get(), m.get());
  return std::move(x);
}

}  // namespace talix::cypher::small_glwe::math
