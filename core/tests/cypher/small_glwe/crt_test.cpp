/*
 * Tests CrtEngine on a two-prime basis with an optional shadow factor. The engine precomputes each
 * prime's cofactor (the other prime), that cofactor's inverse modulo its own prime, and the full
 * modulus Q, which is the basis product times the shadow. from_crt sums residue × cofactor ×
 * inverse and reduces by Q, and to_crt takes plain remainders. The small basis (3, 5) with shadow
 * 7 makes the numbers traceable, and the 2,049-bit level primes exercise the real sizes.
 */
#include "cypher/small_glwe/crt.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

namespace talix::cypher::small_glwe {
namespace {

BigUint big(std::uint64_t v) { return BigUint(v); }

ResiduePair pair(std::uint64_t first, std::uint64_t second) { return {big(first), big(second)}; }

// Creation failure throws with the error's debug text, since a helper that returns a value cannot
// use ASSERT.
CrtEngine engine_for(std::uint64_t p1, std::uint64_t p2, std::optional<std::uint64_t> shadow = std::nullopt) {
  std::optional<BigUint> shadow_value;
  if (shadow.has_value()) shadow_value = big(*shadow);
  auto engine = CrtEngine::new_maybe_shadow(CrtBasis{pair(p1, p2)}, std::move(shadow_value));
  if (!engine.has_value()) throw std::runtime_error("engine creation failed: " + error::debug(engine.error()));
  return std::move(*engine);
}

// The basis primes of the 128-bit level.
BigUint p1() { return BigUint::pow(2, 2048) + BigUint::pow(2, 217) + big(2935); }
BigUint p2() { return BigUint::pow(2, 2048) + BigUint::pow(2, 593) + big(1325); }

// A 1,024-bit odd shadow coprime to both primes, found by stepping from 2^1023 + 1.
BigUint test_shadow() {
  // Stepping by 2 keeps the candidate odd. The first candidate with gcd 1 against both primes is
  // returned, and it has 1,024 bits.
  BigUint candidate = BigUint::pow(2, 1023) + big(1);
  BigUint g1;
  BigUint g2;
  for (;;) {
    // gcds are computed through GMP directly on the underlying mpz handles.
    mpz_gcd(g1.get(), candidate.get(), p1().get());
    mpz_gcd(g2.get(), candidate.get(), p2().get());
    if (g1 == 1 && g2 == 1) return candidate;
    mpz_add_ui(candidate.get(), candidate.get(), 2);
  }
}

TEST(CrtEngine, PrecomputesCofactorsInversesAndModulus) {
  const CrtEngine engine = engine_for(3, 5);
  EXPECT_EQ(engine.basis(), CrtBasis{pair(3, 5)});
  // Cofactors swap the primes. The inverses come out as 2 and 2, because 5·2 = 10 ≡ 1 (mod 3) and
  // 3·2 = 6 ≡ 1 (mod 5).
  EXPECT_EQ(engine.cofactors(), pair(5, 3));
  EXPECT_EQ(engine.inverses(), pair(2, 2));
  EXPECT_EQ(engine.full_modulus(), big(15));
  EXPECT_FALSE(engine.shadow().has_value());

  const CrtEngine shadowed = engine_for(3, 5, 7);
  EXPECT_EQ(shadowed.full_modulus(), big(105));
  EXPECT_EQ(shadowed.shadow(), std::optional<BigUint>(big(7)));
  EXPECT_EQ(shadowed.inverses(), pair(2, 2));
}

// For (2, 4) the sum is 2·10 + 4·6 = 44. That reduces to 14 modulo 15 but stays 44 modulo 105. The
// residues (3, 5) give 30 + 30 = 60, which is 0 modulo 15.
TEST(CrtEngine, FromCrtReducesByTheFullModulus) {
  const CrtEngine plain = engine_for(3, 5);
  const CrtEngine shadowed = engine_for(3, 5, 7);
  const struct {
    const CrtEngine& engine;
    ResiduePair residues;
    std::uint64_t expected;
    const char* why;
  } kCases[] = {
      {plain, pair(1, 0), 10, "first unit vector"},
      {plain, pair(2, 4), 14, "classical reconstruction"},
      {plain, pair(0, 0), 0, "zero residues"},
      {plain, pair(3, 5), 0, "unreduced residues are accepted"},
      {shadowed, pair(1, 0), 10, "first unit vector with a shadow"},
      {shadowed, pair(2, 4), 44, "with a shadow the sum is reduced by Q = 105, not 15"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.engine.from_crt(c.residues), big(c.expected));
  }
}

TEST(CrtEngine, ToCrtTakesFullRemainders) {
  EXPECT_EQ(engine_for(3, 5).to_crt(big(14)), pair(2, 4));
  EXPECT_EQ(engine_for(3, 5, 7).to_crt(big(44)), pair(2, 4));
  EXPECT_EQ(engine_for(3, 5).to_crt(big(0)), pair(0, 0));
  // 10^40 leaves remainders 1 modulo 3 and 0 modulo 5, even though it exceeds Q.
  EXPECT_EQ(engine_for(3, 5).to_crt(BigUint::pow(10, 40)), pair(1, 0));  // larger than Q
}

// Without a shadow, every x below 15 comes back exactly. With one, only the residues are kept: x =
// 14 comes back as 44, which is still below 105.
TEST(CrtEngine, RoundTripsEveryValueBelowTheBasisProduct) {
  const CrtEngine plain = engine_for(3, 5);
  const CrtEngine shadowed = engine_for(3, 5, 7);
  for (std::uint64_t x = 0; x < 15; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(plain.from_crt(plain.to_crt(big(x))), big(x));
    const BigUint reconstructed = shadowed.from_crt(shadowed.to_crt(big(x)));
    EXPECT_LT(reconstructed, big(105));
    EXPECT_EQ(shadowed.to_crt(reconstructed), pair(x % 3, x % 5));
  }
}

// Each case lacks an inverse: 6 ≡ 2 has none modulo 4, a zero prime has none, and 3 has none
// modulo 3. A zero shadow gives the same error.
TEST(CrtEngine, RefusesBasesWithoutInverses) {
  const struct {
    std::uint64_t p1, p2;
    std::optional<std::uint64_t> shadow;
    const char* why;
  } kCases[] = {
      {4, 6, std::nullopt, "6 has no inverse modulo 4"},
      {0, 5, std::nullopt, "a zero first prime"},
      {3, 0, std::nullopt, "a zero second prime"},
      {0, 0, std::nullopt, "both primes zero"},
      {3, 3, 7, "repeated prime with a shadow"},
      {3, 5, 0, "a zero shadow would make Q zero"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    std::optional<BigUint> shadow;
    if (c.shadow.has_value()) shadow = big(*c.shadow);
    const auto engine = CrtEngine::new_maybe_shadow(CrtBasis{pair(c.p1, c.p2)}, std::move(shadow));
    ASSERT_FALSE(engine.has_value());
    EXPECT_EQ(error::debug(engine.error()), "InversesGeneration(NoInverseMod)");
  }
}

TEST(CrtEngine, ShadowIsNotComparedWithTheBasis) {
  // A shadow sharing a factor with the basis only enlarges Q.
  const CrtEngine engine = engine_for(3, 5, 3);
  // 3 × 5 × 3 = 45, and the sum 44 stays below it.
  EXPECT_EQ(engine.full_modulus(), big(45));
  EXPECT_EQ(engine.from_crt(pair(2, 4)), big(44));
}

TEST(CrtEngine, RoundTripsWithTheLevelPrimesAndAShadow) {
  const BigUint shadow = test_shadow();
  auto created = CrtEngine::new_maybe_shadow(CrtBasis{{p1(), p2()}}, shadow);
  ASSERT_TRUE(created.has_value());
  const CrtEngine& engine = *created;
  EXPECT_EQ(engine.full_modulus(), p1() * p2() * shadow);
  // About 2^2048 · 2^2048 · 2^1023 gives a 5,120-bit Q.
  EXPECT_EQ(engine.full_modulus().bit_length(), 5120u);
  EXPECT_EQ((engine.inverses()[0] * p2()) % p1(), big(1));
  EXPECT_EQ((engine.inverses()[1] * p1()) % p2(), big(1));

  const BigUint q = engine.full_modulus();
  // The values run from zero past Q. The last one, q + 12345, checks that inputs above Q reduce
  // correctly.
  const BigUint values[] = {big(0), big(1), p1() - big(1), p1() * p2() - big(1), q - big(1),
                            BigUint::pow(3, 3000), q + big(12345)};
  for (const BigUint& x : values) {
    const ResiduePair residues = engine.to_crt(x);
    EXPECT_EQ(residues[0], x % p1());
    EXPECT_EQ(residues[1], x % p2());
    const BigUint reconstructed = engine.from_crt(residues);
    EXPECT_LT(reconstructed, q);
    EXPECT_EQ(engine.to_crt(reconstructed), residues);
    // The classical reconstruction is the same value modulo p1 * p2.
    EXPECT_EQ(reconstructed % (p1() * p2()), x % (p1() * p2()));
  }
}

// With no shadow, Q is p1·p2, so any x below it round-trips exactly.
TEST(CrtEngine, WithoutShadowReconstructsTheLevelPrimesClassically) {
  auto created = CrtEngine::new_maybe_shadow(CrtBasis{{p1(), p2()}}, std::nullopt);
  ASSERT_TRUE(created.has_value());
  const BigUint x = p1() * p2() - BigUint::pow(7, 700);
  EXPECT_EQ(created->from_crt(created->to_crt(x)), x);
}

}  // namespace
}  // namespace talix::cypher::small_glwe
