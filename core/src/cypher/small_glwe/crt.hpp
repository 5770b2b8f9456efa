#pragma once
#include <expected>
#include <optional>
#include <variant>

#include "cypher/small_glwe/residue_pair.hpp"
#include "error/variant_error.hpp"

namespace talix::cypher::small_glwe {

// The basis primes p1, p2, in this order.
struct CrtBasis {
  ResiduePair primes;
  friend bool operator==(const CrtBasis&, const CrtBasis&) = default;
};

using NoInverseMod = error::Flag<"NoInverseMod">;
using CrtEngineError = std::variant<error::Wrapped<"InversesGeneration", NoInverseMod>>;

// Converts between an integer and its residues modulo p1, p2; Q = p1 * p2 * B is the full modulus.
// Immutable after creation; never stored (rebuilt from the basis and the shadow).
class CrtEngine {
 public:
  // Precomputes cofactors and inverses. Fails when a cofactor has no inverse modulo its prime
  // (primes not coprime, or zero), and when the shadow is zero (Q would be zero).
  [[nodiscard]] static std::expected<CrtEngine, CrtEngineError> new_maybe_shadow(
      CrtBasis basis, std::optional<BigUint> shadow);

  // (x mod p1, x mod p2); x of any size.
  [[nodiscard]] ResiduePair to_crt(const BigUint& x) const;
  // The reconstruction r1*p2*(p2^-1 mod p1) + r2*p1*(p1^-1 mod p2), reduced modulo Q (not p1*p2).
  // The residues need not be reduced.
  [[nodiscard]] BigUint from_crt(const ResiduePair& residues) const;

  [[nodiscard]] const CrtBasis& basis() const noexcept { return basis_; }
  [[nodiscard]] const ResiduePair& cofactors() const noexcept { return cofactors_; }
  [[nodiscard]] const ResiduePair& inverses() const noexcept { return inverses_; }
  [[nodiscard]] const BigUint& full_modulus() const noexcept { return full_modulus_; }
  [[nodiscard]] const std::optional<BigUint>& shadow() const noexcept { return shadow_; }

 private:
  CrtEngine(CrtBasis basis, ResiduePair cofactors, ResiduePair inverses, BigUint full_modulus,
            std::optional<BigUint> shadow);

  CrtBasis basis_;
  ResiduePair cofactors_;
  ResiduePair inverses_;
  BigUint full_modulus_;
  std::optional<BigUint> shadow_;
};

// p1, the first basis prime: messages are encoded as residues modulo it.
[[nodiscard]] inline const BigUint& first_prime(const CrtEngine& engine) noexcept { return engine.basis().primes[0]; }

}  // namespace talix::cypher::small_glwe
