/*
 * Tests the modular arithmetic helpers: nearest division, modular sum, product and difference,
 * plain reduction, extended gcd and inversion. Each comes in value forms that return a new BigUint
 * and, for most, into forms that write an output. Small tables pin exact results and edge cases.
 * RandomValues, a fixed-seed GMP generator, feeds property checks against mpz_mod, mpz_gcd and
 * mpz_invert on operands of thousands of bits. Further tests require a zero modulus to raise
 * InternalFault before any division, let the output of an into form alias any operand, and check
 * that reserved output storage is neither grown nor moved.
 */
#include "cypher/small_glwe/math/implementations.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "fault/fault.hpp"

namespace talix::cypher::small_glwe::math {
namespace {

// A short helper, so table rows can state their operands as plain integers.
BigUint big(std::uint64_t v) { return BigUint(v); }

// A 5,120-bit modulus, the size of the full modulus Q.
BigUint large_modulus() { return BigUint::pow(2, 5119) + big(1); }

// A reproducible stream of large values for property checks.
class RandomValues {
 public:
  // A fixed seed makes every run draw the same operands, so a failing property case can be
  // reproduced.
  RandomValues() {
    gmp_randinit_default(state_);
    gmp_randseed_ui(state_, 20240611);
  }
  ~RandomValues() { gmp_randclear(state_); }
  // Copying is deleted because both copies would clear the same GMP state in their destructors.
  RandomValues(const RandomValues&) = delete;
  RandomValues& operator=(const RandomValues&) = delete;

  // A value of at most `bits` bits.
  BigUint below_bits(mp_bitcnt_t bits) {
    BigUint value;
    // mpz_urandomb draws uniformly from 0 to 2^bits − 1.
    mpz_urandomb(value.get(), state_, bits);
    return value;
  }

 private:
  gmp_randstate_t state_;
};

// Rows: 7 / 2 = 3.5 rounds up to 4, 1 / 2 = 0.5 rounds up to 1, 1 / 3 ≈ 0.33 rounds down to 0, and
// 2 / 3 ≈ 0.67 rounds up to 1.
TEST(DivNearest, RoundsToTheNearestWithHalvesUpward) {
  const struct {
    std::uint64_t a, b, expected;
    const char* why;
  } kCases[] = {
      {7, 2, 4, "exact half goes up"},
      {5, 2, 3, "exact half goes up from an odd quotient"},
      {1, 2, 1, "a half below one goes up"},
      {1, 3, 0, "a third goes down"},
      {2, 3, 1, "two thirds go up"},
      {0, 9, 0, "zero dividend"},
      {4, 2, 2, "exact quotient"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(div_nearest(big(c.a), big(c.b)), big(c.expected));
  }
}

// (m − 1) + (m − 1) = 2m − 2 gives m − 2. The 5m + 3 operand needs a full remainder, not a single
// conditional subtraction. 3 + 4 = 7 shows that a sum equal to the modulus reduces to 0.
TEST(ModAdd, ReducesTheFullSum) {
  const BigUint m = large_modulus();
  const BigUint m_minus_1 = m - big(1);
  EXPECT_EQ(mod_add(m_minus_1, m_minus_1, m), m - big(2));
  EXPECT_EQ(mod_add(big(5) * m + big(3), big(0), m), big(3));
  EXPECT_EQ(mod_add(big(3), big(4), big(7)), big(0));
}

TEST(ModAdd, ASumAboveTheModulusIsReducedWithinOneLimbOfRoomMore) {
  // Results of sums are made with room for one limb more than the modulus; reducing a sum that
  // carried into that limb must not grow them, or every live sum would keep a larger block.
  const BigUint m = BigUint::pow(2, 5120) - big(1);
  const BigUint a = m - big(1);
  // m = 2^5120 − 1 fills every bit of its top limb, so a + a = 2m − 2 carries into one more limb
  // before it is reduced. The output reserves m's bits plus one limb, and _mp_alloc is recorded so
  // it can be compared after the call.
  BigUint out = BigUint::with_capacity(m.bit_length() + GMP_NUMB_BITS);
  const std::size_t room = static_cast<std::size_t>(out.get()->_mp_alloc);
  mod_add_into(out, a, a, m);
  EXPECT_EQ(out, m - big(2));
  EXPECT_EQ(static_cast<std::size_t>(out.get()->_mp_alloc), room);
}

// (m + 1)^2 = m^2 + 2m + 1 and (m − 1)^2 = m^2 − 2m + 1 both leave 1, so the whole product is
// reduced, not a truncated one.
TEST(ModProd, ReducesTheFullProduct) {
  const BigUint m = large_modulus();
  EXPECT_EQ(mod_prod(big(0), m - big(1), m), big(0));
  EXPECT_EQ(mod_prod(m + big(1), m + big(1), m), big(1));
  EXPECT_EQ(mod_prod(m - big(1), m - big(1), m), big(1));
}

// sub_modulus and mod_sub must agree on every row. Traces: 3 − 5 + 7 = 5, and 9 − 1 = 8 → 1. When
// b is above m it is reduced first: 8 → 1, then 5 − 1 = 4; and 15 → 1, then 0 − 1 + 7 = 6. Equal
// operands give 0 even with modulus 0, so that shortcut comes before any use of the modulus.
TEST(SubModulus, FollowsTheThreeWayRule) {
  const struct {
    std::uint64_t a, b, m, expected;
    const char* why;
  } kCases[] = {
      {3, 5, 7, 5, "a < b adds the modulus"},
      {5, 3, 7, 2, "a > b subtracts"},
      {4, 4, 7, 0, "equal operands give zero"},
      {9, 1, 7, 1, "a > b reduces the difference"},
      {0, 7, 7, 0, "a < b with b equal to the modulus"},
      {4, 4, 0, 0, "equal operands never look at the modulus"},
      {5, 8, 7, 4, "b above the modulus is reduced first"},
      {0, 15, 7, 6, "b more than twice the modulus"},
      {1, 14, 7, 1, "b a multiple of the modulus"},
      {10, 12, 7, 5, "both above the modulus, a < b"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(sub_modulus(big(c.a), big(c.b), big(c.m)), big(c.expected));
    EXPECT_EQ(mod_sub(big(c.a), big(c.b), big(c.m)), big(c.expected));
  }
}

// mpz_mod takes the floor remainder, which for this positive modulus lies in [0, m) even when a −
// b is negative. The 5,200-bit operands also exceed the 5,120-bit modulus, so the reduce-first
// path runs.
TEST(SubModulus, MatchesTheFloorRemainderOnLargeOperands) {
  RandomValues random;
  const BigUint m = large_modulus();
  for (int i = 0; i < 200; ++i) {
    const BigUint a = random.below_bits(5200);
    const BigUint b = random.below_bits(5200);
    BigInt expected = a - b;  // signed difference, reduced by the floor remainder below
    mpz_mod(expected.get(), expected.get(), m.get());
    EXPECT_EQ(sub_modulus(a, b, m), expected);
  }
}

// Each value form and into form must throw InternalFault, and out must still hold 9 after the into
// calls. The fault's own message is checked as well.
TEST(ModularOperations, ZeroModulusIsAFaultBeforeReachingGmp) {
  const BigUint zero;
  EXPECT_THROW((void)div_nearest(big(7), zero), InternalFault);
  EXPECT_THROW((void)mod_prod(big(3), big(4), zero), InternalFault);
  EXPECT_THROW((void)mod_add(big(3), big(4), zero), InternalFault);
  EXPECT_THROW((void)sub_modulus(big(5), big(3), zero), InternalFault);
  EXPECT_THROW((void)sub_modulus(big(3), big(5), zero), InternalFault);
  EXPECT_THROW((void)mod_sub(big(3), big(5), zero), InternalFault);
  BigUint out(9);
  EXPECT_THROW(mod_prod_into(out, big(3), big(4), zero), InternalFault);
  EXPECT_THROW(mod_add_into(out, big(3), big(4), zero), InternalFault);
  EXPECT_THROW(sub_modulus_into(out, big(5), big(3), zero), InternalFault);
  EXPECT_EQ(out, big(9));
  try {
    (void)mod_prod(big(1), big(1), zero);
    ADD_FAILURE() << "a zero modulus was accepted";
  } catch (const InternalFault& fault) {
    EXPECT_STREQ(fault.what(), "attempt to divide by zero");
  }
}

TEST(ModularOperations, IntoFormsAcceptAnOutputAliasingAnyOperand) {
  using IntoForm = void (*)(BigUint&, const BigUint&, const BigUint&, const BigUint&);
  // Which operands are `out` itself; those operands hold the same value.
  struct Aliased {
    bool a, b, m;
  };
  const struct {
    IntoForm operation;
    std::uint64_t a, b, m;
    Aliased aliased;
    std::uint64_t expected;
    const char* why;
  } kCases[] = {
      {&mod_prod_into, 60, 60, 101, {true, true, false}, 3600 % 101, "product of out with itself"},
      {&mod_add_into, 60, 60, 101, {true, true, false}, 19, "sum of out with itself"},
      {&mod_add_into, 150, 3, 101, {false, false, true}, 52, "sum written into its modulus"},
      {&mod_prod_into, 10, 11, 101, {false, false, true}, 9, "product written into its modulus"},
      {&sub_modulus_into, 3, 5, 7, {false, false, true}, 5, "difference written into its modulus"},
      {&sub_modulus_into, 3, 5, 101, {false, true, false}, 99, "difference written into its subtrahend"},
      {&sub_modulus_into, 42, 42, 101, {true, true, false}, 0, "difference of out with itself"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const BigUint a = big(c.a);
    const BigUint b = big(c.b);
    const BigUint m = big(c.m);
    // out takes the value of the operand it stands for, with the modulus tried first, so each
    // aliased slot reads the value the row names.
    BigUint out = c.aliased.m ? m : c.aliased.b ? b : a;
    // Traces: 60 + 60 = 120 → 19; 150 + 3 = 153 → 52, written over the modulus 101; 10 · 11 = 110
    // → 9; and 3 − 5 + 101 = 99.
    c.operation(out, c.aliased.a ? out : a, c.aliased.b ? out : b, c.aliased.m ? out : m);
    EXPECT_EQ(out, big(c.expected));
  }
}

// Operands below 5,119 bits are already residues of m, so the plain % expressions must give the
// same values. out aliases an operand in each into call.
TEST(ModularOperations, IntoFormsMatchTheValueForms) {
  RandomValues random;
  const BigUint m = large_modulus();
  for (int i = 0; i < 50; ++i) {
    const BigUint a = random.below_bits(5119);
    const BigUint b = random.below_bits(5119);
    BigUint out = a;
    mod_prod_into(out, out, b, m);
    EXPECT_EQ(out, mod_prod(a, b, m));
    EXPECT_EQ(out, (a * b) % m);
    out = a;
    mod_add_into(out, out, b, m);
    EXPECT_EQ(out, mod_add(a, b, m));
    EXPECT_EQ(out, (a + b) % m);
    out = b;
    // Here out is the subtrahend b.
    sub_modulus_into(out, a, out, m);
    EXPECT_EQ(out, sub_modulus(a, b, m));
  }
}

// xgcd gives g with a·x + b·y = g. For example, 240·(−9) + 46·47 = −2160 + 2162 = 2, and 3·(−2) +
// 7·1 = 1. A zero b gives (a, 1, 0), and two zeros give (0, 1, 0).
TEST(Xgcd, FollowsTheExtendedEuclideanRecursion) {
  const struct {
    std::uint64_t a, b;
    std::int64_t g, x, y;
    const char* why;
  } kCases[] = {
      {240, 46, 2, -9, 47, "the textbook example"},
      {46, 240, 2, 47, -9, "swapped arguments swap the coefficients"},
      {17, 0, 17, 1, 0, "zero second argument: the loop does not run"},
      {0, 17, 17, 0, 1, "zero first argument"},
      {0, 0, 0, 1, 0, "both zero"},
      {3, 7, 1, -2, 1, "coprime"},
      {12, 12, 12, 0, 1, "equal arguments"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto [g, x, y] = xgcd(big(c.a), big(c.b));
    EXPECT_EQ(g, BigInt::from_i64(c.g));
    EXPECT_EQ(x, BigInt::from_i64(c.x));
    EXPECT_EQ(y, BigInt::from_i64(c.y));
  }
  // The sign of the zero gcd must also read 0, apart from the equality checked above.
  const auto [g, x, y] = xgcd(big(0), big(0));
  EXPECT_EQ(g.sign(), 0);
}

// On 2,049-bit operands, g must equal GMP's mpz_gcd and the coefficients must satisfy a·x + b·y =
// g exactly.
TEST(Xgcd, CoefficientsSatisfyBezoutOnLargeOperands) {
  RandomValues random;
  for (int i = 0; i < 20; ++i) {
    const BigUint a = random.below_bits(2049);
    const BigUint b = random.below_bits(2049);
    const auto [g, x, y] = xgcd(a, b);
    BigInt expected_g;
    mpz_gcd(expected_g.get(), a.get(), b.get());
    EXPECT_EQ(g, expected_g);
    EXPECT_EQ(a * x + b * y, g);
  }
}

// The inverse is brought into [0, m). Since 3·(−2) ≡ 1 mod 7, the coefficient −2 becomes 5, and 10
// ≡ 3 also gives 5. Modulo 1 every value is 0, so 0 is returned. With modulus 0, the gcd of 6 and
// 0 is 6, not 1, so nothing is returned.
TEST(TryInvert, GivesTheInverseInRangeOrNothing) {
  const struct {
    std::uint64_t a, m;
    std::optional<std::uint64_t> expected;
    const char* why;
  } kCases[] = {
      {0, 9, std::nullopt, "zero has no inverse"},
      {6, 9, std::nullopt, "not coprime"},
      {3, 7, 5, "negative coefficient brought into range"},
      {10, 7, 5, "an operand above the modulus works"},
      {1, 1, 0, "modulus one: the zero ring"},
      {5, 1, 0, "any operand modulo one"},
      {1, 7, 1, "one is its own inverse"},
      {5, 7, 3, "positive coefficient kept"},
      {6, 0, std::nullopt, "zero modulus: the gcd is the operand"},
      {0, 0, std::nullopt, "zero operand and modulus"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::optional<BigUint> inverse = try_invert(big(c.a), big(c.m));
    if (c.expected.has_value()) {
      ASSERT_TRUE(inverse.has_value());
      EXPECT_EQ(*inverse, big(*c.expected));
    } else {
      EXPECT_FALSE(inverse.has_value());
    }
  }
}

TEST(TryInvert, AgreesWithGmpOnRandomOperands) {
  RandomValues random;
  int inverted = 0;
  for (int i = 0; i < 300; ++i) {
    // Small odd-or-even moduli give both outcomes; large ones check the size handling.
    const mp_bitcnt_t bits = i % 3 == 0 ? 2049 : 12;
    // The added constants keep m at least 2 and a at least 1.
    const BigUint m = random.below_bits(bits) + big(2);
    const BigUint a = random.below_bits(bits + 4) + big(1);
    BigUint expected;
    const bool exists = mpz_invert(expected.get(), a.get(), m.get()) != 0;
    const std::optional<BigUint> inverse = try_invert(a, m);
    ASSERT_EQ(inverse.has_value(), exists);
    if (exists) {
      EXPECT_EQ(*inverse, expected);
      ++inverted;
    }
  }
  // Both outcomes must occur often enough, or the random cases would test only one branch.
  EXPECT_GT(inverted, 50);
  EXPECT_LT(inverted, 300);
}

// with_capacity reserves room for any residue of m, so mod_into must write there without moving
// the limbs. The same values are then reduced with out aliasing the operand. With out aliasing the
// modulus, 150 mod 101 = 49. A zero modulus throws and leaves out at 9.
TEST(ModularOperations, ModIntoReducesIntoTheOutputsOwnStorage) {
  const BigUint m = large_modulus();
  const struct {
    BigUint a;
    BigUint expected;
    const char* why;
  } kCases[] = {
      {big(5), big(5), "already reduced"},
      {m, big(0), "the modulus itself"},
      {m * big(7) + big(3), big(3), "a multiple plus three"},
      {m * m - big(1), m - big(1), "the largest product of two residues"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    BigUint out = BigUint::with_capacity(m.bit_length());
    const mp_limb_t* const storage = out.get()->_mp_d;
    mod_into(out, c.a, m);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(out.get()->_mp_d, storage);  // no reallocation: the reserved place is kept
    BigUint aliased = c.a;
    mod_into(aliased, aliased, m);
    EXPECT_EQ(aliased, c.expected);
  }
  BigUint modulus(101);
  mod_into(modulus, big(150), modulus);
  EXPECT_EQ(modulus, big(49));
  BigUint out(9);
  EXPECT_THROW(mod_into(out, big(3), BigUint()), InternalFault);
  EXPECT_EQ(out, big(9));
}

}  // namespace
}  // namespace talix::cypher::small_glwe::math
