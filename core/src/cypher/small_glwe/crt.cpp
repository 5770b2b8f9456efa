#include "cypher/small_glwe/crt.hpp"

#include <cstddef>
#include <utility>

#include "cypher/small_glwe/math/implementations.hpp"

namespace talix::cypher::small_glwe {

namespace {

using NoInverse = error::Wrapped<"InversesGeneration", NoInverseMod>;

// The inverse of a modulo m in [0, m), the same value as math::try_invert. GMP's routine is much
// faster than the Euclidean recursion on 2049-bit primes, but leaves a zero operand or modulus
// undefined, so those go through try_invert.
std::optional<BigUint> invert_mod(const BigUint& a, const BigUint& m) {
  if (a.is_zero() || m.is_zero()) return math::try_invert(a, m);
  BigUint inverse;
  if (mpz_invert(inverse.get(), a.get(), m.get()) == 0) return std::nullopt;
  return inverse;
}

// Cofactor i: the product of every basis prime except the i-th, in basis order.
ResiduePair cofactors_of(const ResiduePair& primes) {
  ResiduePair cofactors;
  for (std::size_t i = 0; i < kSlots; ++i) {
    mpz_set_ui(cofactors[i].get(), 1);
    for (std::size_t j = 0; j < kSlots; ++j) {
      if (j != i) mpz_mul(cofactors[i].get(), cofactors[i].get(), primes[j].get());
    }
  }
  return cofactors;
}

}  // namespace

CrtEngine::CrtEngine(CrtBasis basis, ResiduePair cofactors, ResiduePair inverses, BigUint full_modulus,
                     std::optional<BigUint> shadow)
    : basis_(std::move(basis)),
      cofactors_(std::move(cofactors)),
      inverses_(std::move(inverses)),
      full_modulus_(std::move(full_modulus)),
      shadow_(std::move(shadow)) {}

std::expected<CrtEngine, CrtEngineError> CrtEngine::new_maybe_shadow(CrtBasis basis,
                                                                      std::optional<BigUint> shadow) {
  // A zero shadow would make Q zero and leave from_crt nothing to reduce by.
  if (shadow.has_value() && shadow->is_zero()) return std::unexpected(CrtEngineError{NoInverse{}});

  ResiduePair cofactors = cofactors_of(basis.primes);
  ResiduePair inverses;
  for (std::size_t i = 0; i < kSlots; ++i) {
    auto inverse = invert_mod(cofactors[i], basis.primes[i]);
    if (!inverse.has_value()) return std::unexpected(CrtEngineError{NoInverse{}});
    inverses[i] = std::move(*inverse);
  }

  BigUint full_modulus(1);
  for (const BigUint& prime : basis.primes) mpz_mul(full_modulus.get(), full_modulus.get(), prime.get());
  if (shadow.has_value()) mpz_mul(full_modulus.get(), full_modulus.get(), shadow->get());

  return CrtEngine(std::move(basis), std::move(cofactors), std::move(inverses), std::move(full_modulus),
                   std::move(shadow));
}

ResiduePair CrtEngine::to_crt(const BigUint& x) const {
  // The engine never holds a zero prime (creation fails on one), so these divisions are safe.
  ResiduePair residues;
  for (std::size_t i = 0; i < kSlots; ++i) mpz_mod(residues[i].get(), x.get(), basis_.primes[i].get());
  return residues;
}

BigUint CrtEngine::from_crt(const ResiduePair& residues) const {
  // Every reduction is by Q, never by p1 * p2: with a shadow the result is congruent to the classical
  // reconstruction modulo p1 * p2 but lies in [0, Q).
  BigUint sum;
  BigUint term;
  for (std::size_t i = 0; i < kSlots; ++i) {
    math::mod_prod_into(term, cofactors_[i], residues[i], full_modulus_);
    math::mod_prod_into(term, term, inverses_[i], full_modulus_);
    math::mod_add_into(sum, sum, term, full_modulus_);
  }
  return sum;
}

}  // namespace talix::cypher::small_glwe
