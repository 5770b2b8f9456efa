/*
 * Checks the CRT 1-D LWE evaluator's sum, sub, mul_relin and div_by_scalar on ciphertexts made by
 * the seeded scheme fixture: decrypted results, result levels and degrees, degree and
 * level-overflow errors, and equality with results rebuilt by hand. Scheme holds one set of
 * parameters and keys, and encrypt_operand picks integer or float encryption. shaped gives
 * ciphertexts with a chosen degree and level for error paths. six_product_mul_relin and scaled_one
 * rebuild the expected residues of a multiplication and of a division's reciprocal. Levels count
 * decimal digits after the point, and an absent level counts as 0 when levels are added or
 * aligned.
 */
#include "cypher/small_glwe/crt_1d_lwe/evaluator/evaluator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cypher/small_glwe/math/implementations.hpp"
#include "scheme_fixture.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe::evaluator {
namespace {

using namespace scheme_fixture;

// The logging target carried by the evaluator's records, compared in the logging test.
constexpr std::string_view kEvaluatorTarget = "talix::cypher::small_glwe::crt_1d_lwe::evaluator::evaluator";

// One context's worth of parameters and keys, made with a seeded generator.
struct Scheme {
  // Declared before keys, because members are initialised in declaration order and make_keys reads
  // the parameters.
  Parameters parameters = seeded_parameters();
  Keys keys = make_keys(parameters);
  // The ciphertext modulus that every residue operation here reduces by.
  const BigUint& q() const { return parameters.modulus; }
};

// A number to encrypt: an integer when `precision` is absent, else a float at that precision.
struct Operand {
  double value;
  // Absent selects integer encryption; a value selects float encryption at that level.
  std::optional<std::uint64_t> precision;
};

Ciphertext encrypt_operand(const Scheme& scheme, const Operand& operand) {
  if (!operand.precision) {
    // The cast truncates toward zero, so only whole values are meant as integer operands.
    return encrypt_integer(scheme.parameters, scheme.keys.secret, static_cast<std::int64_t>(operand.value));
  }
  return encrypt_float(scheme.parameters, scheme.keys.secret, operand.value, *operand.precision);
}

// A ciphertext whose residues are the values given; only the shape matters to the caller.
Ciphertext shaped(std::uint64_t degree, std::optional<std::uint64_t> level) {
  // The residues 11 and 13 are never decrypted; error-path tests need only the degree and the
  // level.
  return Ciphertext{Degree{degree}, {BigUint(11), BigUint(13)}, level};
}

// The multiplication as six modular products: the tensor reduced term by term, then relinearised.
ResiduePair six_product_mul_relin(const BigUint& q, const Ciphertext& key, const Ciphertext& ct1,
                                  const Ciphertext& ct2) {
  using math::mod_add;
  using math::mod_prod;
  // With ct1 = (a0, a1) and ct2 = (b0, b1), the tensor terms are c0 = a0*b0, c1 = a0*b1 + a1*b0
  // and c2 = a1*b1. Each product is reduced modulo q, so residues at or above q give the same
  // result as their reductions.
  const BigUint c0 = mod_prod(ct1.bm[0], ct2.bm[0], q);
  const BigUint c1 = mod_add(mod_prod(ct1.bm[0], ct2.bm[1], q), mod_prod(ct1.bm[1], ct2.bm[0], q), q);
  const BigUint c2 = mod_prod(ct1.bm[1], ct2.bm[1], q);
  // Relinearisation folds c2 through the key, giving (c0 + c2*k0, c1 + c2*k1) modulo q, for six
  // products in all.
  return {mod_add(c0, mod_prod(c2, key.bm[0], q), q), mod_add(c1, mod_prod(c2, key.bm[1], q), q)};
}

// e1 multiplied by y with its level raised by `extra`: the encrypted reciprocal of a division.
Ciphertext scaled_one(const Scheme& scheme, std::uint64_t y, std::uint64_t extra) {
  // Scaling e1 by y modulo q gives the ciphertext that a division multiplies the dividend by.
  Ciphertext e = scheme.keys.public_keys.e1.scale(BigUint(y), scheme.q(), *scheme.parameters.allocator);
  // The reciprocal's level is e1's level (none counts as 0) plus extra; the division tests use
  // extra = 6 at precision 2.
  e.lv = scheme.keys.public_keys.e1.lv.value_or(0) + extra;
  return e;
}

TEST(CrtLweEvaluator, SumAndSubAlignTheLowerLevelAndKeepTheOperandOrder) {
  const Scheme scheme;
  using Operation = decltype(&sum);
  // The lower-level operand is multiplied by 10 to the power of the level difference before
  // adding, and an integer counts as level 0. So 3 becomes 300 at level 2, plus 125 gives 425,
  // which reads as 4.25. When levels are equal, including 0 against none, ct1's level is kept as
  // it is.
  const struct {
    Operation operation;
    Operand lhs;
    Operand rhs;
    double expected;
    std::optional<std::uint64_t> level;
    const char* why;
  } kCases[] = {
      {&sum, {3, std::nullopt}, {1.25, 2}, 4.25, 2, "an integer is scaled by 100 to meet level 2"},
      {&sum, {1.25, 2}, {3, std::nullopt}, 4.25, 2, "the same with the integer second"},
      {&sub, {1.5, 2}, {0.0001, 4}, 1.4999, 4, "the first operand is the lower one"},
      {&sub, {0.0001, 4}, {1.5, 2}, -1.4999, 4, "the second operand is the lower one"},
      {&sub, {3, std::nullopt}, {1.25, 2}, 1.75, 2, "an integer minus a float"},
      {&sum, {3, std::nullopt}, {-4, std::nullopt}, -1.0, std::nullopt, "two integers stay integers"},
      {&sum, {2, 0}, {3, std::nullopt}, 5.0, 0, "level 0 and no level are equal: ct1's level 0 is kept"},
      {&sum, {2, std::nullopt}, {3, 0}, 5.0, std::nullopt, "equal levels: ct1's absent level is kept"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto result =
        c.operation(scheme.parameters, encrypt_operand(scheme, c.lhs), encrypt_operand(scheme, c.rhs));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->lv, c.level);
    EXPECT_EQ(result->dg.value, 1U);
    // EXPECT_DOUBLE_EQ compares within four units in the last place, not bit for bit.
    EXPECT_DOUBLE_EQ(decrypt_float(scheme.parameters, scheme.keys.secret, *result), c.expected);
  }
}

TEST(CrtLweEvaluator, AlignmentByTheReducedPowerEqualsAlignmentByTheExactPower) {
  const Scheme scheme;
  const CollectionAllocator& allocator = *scheme.parameters.allocator;
  const Ciphertext base = encrypt_integer(scheme.parameters, scheme.keys.secret, 31);
  // 10^1600 exceeds Q, so the last row also checks the reduction of the power itself.
  for (const std::uint64_t digits : {1, 7, 64, 1600}) {
    SCOPED_TRACE(digits);
    // low's level is raised by digits to reach high's, so the evaluator must multiply it by
    // 10^digits modulo q. The expected side scales by the exact power instead.
    Ciphertext low = base;
    low.lv = 5;
    Ciphertext high = encrypt_float(scheme.parameters, scheme.keys.secret, 0.5, 3);
    high.lv = 5 + digits;
    const Ciphertext low_scaled = low.scale(BigUint::pow(10, digits), scheme.q(), allocator);

    Ciphertext expected_sum = low_scaled;
    ASSERT_TRUE(sum_inplace(expected_sum, high, scheme.q()).has_value());
    // high comes first in the call but second in the expected sum; the residues still match,
    // because addition modulo q commutes.
    const auto summed = sum(scheme.parameters, high, low);
    ASSERT_TRUE(summed.has_value());
    EXPECT_EQ(summed->bm, expected_sum.bm);
    EXPECT_EQ(summed->lv, high.lv);

    Ciphertext expected_difference = high;
    // For the difference the order matters: high minus the scaled low.
    ASSERT_TRUE(sub_inplace(expected_difference, low_scaled, scheme.q()).has_value());
    const auto difference = sub(scheme.parameters, high, low);
    ASSERT_TRUE(difference.has_value());
    EXPECT_EQ(difference->bm, expected_difference.bm);
    EXPECT_EQ(difference->lv, high.lv);
  }
}

TEST(CrtLweEvaluator, AlignmentWorksAcrossTheWholeLevelRange) {
  const Scheme scheme;
  const Ciphertext low = encrypt_float(scheme.parameters, scheme.keys.secret, 3.0, 0);
  Ciphertext high = encrypt_float(scheme.parameters, scheme.keys.secret, 0.5, 2);
  high.lv = kMaxLevel;
  BigUint factor;
  // Computes 10^kMaxLevel modulo q by modular exponentiation, the factor that lifts a level-0
  // operand to kMaxLevel.
  mpz_powm_ui(factor.get(), BigUint(10).get(), kMaxLevel, scheme.q().get());
  Ciphertext expected = low.scale(factor, scheme.q(), *scheme.parameters.allocator);
  ASSERT_TRUE(sub_inplace(expected, high, scheme.q()).has_value());

  // low is both the first operand and the lower one, so it is scaled before high is subtracted
  // from it.
  const auto result = sub(scheme.parameters, low, high);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->bm, expected.bm);
  EXPECT_EQ(result->lv, kMaxLevel);
}

TEST(CrtLweEvaluator, SumAndSubReportDegreeErrors) {
  const Scheme scheme;
  using Operation = decltype(&sum);
  // error::debug prints a nested error as Outer(Inner). Unequal degrees 1 and 0 give
  // DegreeMismatch, and equal degrees other than 1 give CipherDegreeMismatch.
  const struct {
    Operation operation;
    Ciphertext lhs;
    Ciphertext rhs;
    const char* expected;
  } kCases[] = {
      {&sum, shaped(1, 2), shaped(0, 2), "Arithmetic(DegreeMismatch)"},
      {&sub, shaped(0, 1), shaped(1, 4), "Arithmetic(DegreeMismatch)"},
      {&sum, shaped(2, 2), shaped(2, 2), "Arithmetic(CipherDegreeMismatch)"},
      {&sub, shaped(1, 3), shaped(kMaxLevel, std::nullopt), "Arithmetic(CipherDegreeMismatch)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    const auto result = c.operation(scheme.parameters, c.lhs, c.rhs);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(error::debug(result.error()), c.expected);
  }
}

TEST(CrtLweEvaluator, SumAndSubLogTheirNamesAtTraceLevel) {
  const Scheme scheme;
  const Ciphertext ct = encrypt_integer(scheme.parameters, scheme.keys.secret, 1);
  // Created after the ciphertext is encrypted, so the comparison covers only the sum and sub
  // calls.
  const RecordingSink sink;
  ASSERT_TRUE(sum(scheme.parameters, ct, ct).has_value());
  ASSERT_TRUE(sub(scheme.parameters, ct, ct).has_value());
  const std::string target(kEvaluatorTarget);
  EXPECT_EQ(sink.records,
            (std::vector<LogRecord>{{log::Level::Trace, target, "sum"}, {log::Level::Trace, target, "sub"}}));
}

TEST(CrtLweEvaluator, MulRelinMultipliesTheMessagesAndAddsTheLevels) {
  const Scheme scheme;
  // Levels add, with an absent level counted as 0, except that two integers keep no level: levels
  // 3 and 2 give 5, and an integer times a level-2 value gives 2. Messages multiply, so -0.5 *
  // -0.25 = 0.125.
  const struct {
    Operand lhs;
    Operand rhs;
    double expected;
    std::optional<std::uint64_t> level;
    const char* why;
  } kCases[] = {
      {{1.5, 2}, {2.0, 2}, 3.0, 4, "two level-2 factors give level 4"},
      {{6, std::nullopt}, {-7, std::nullopt}, -42.0, std::nullopt, "integers keep the level absent"},
      {{3, std::nullopt}, {1.25, 2}, 3.75, 2, "an integer first factor takes the second's level"},
      {{1.25, 2}, {3, std::nullopt}, 3.75, 2, "an integer second factor counts as level 0"},
      {{-0.5, 3}, {-0.25, 2}, 0.125, 5, "signs multiply"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto result = mul_relin(scheme.parameters, scheme.keys.relin, encrypt_operand(scheme, c.lhs),
                                  encrypt_operand(scheme, c.rhs));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->lv, c.level);
    EXPECT_EQ(result->dg.value, 1U);
    EXPECT_DOUBLE_EQ(decrypt_float(scheme.parameters, scheme.keys.secret, *result), c.expected);
  }
  const auto product = mul_relin(scheme.parameters, scheme.keys.relin, encrypt_operand(scheme, {6, std::nullopt}),
                                 encrypt_operand(scheme, {-7, std::nullopt}));
  ASSERT_TRUE(product.has_value());
  // Decrypting as an integer checks the exact product, which the float comparison only bounds to a
  // few units in the last place.
  EXPECT_EQ(decrypt_integer(scheme.parameters, scheme.keys.secret, *product), BigInt::from_i64(-42));
}

TEST(CrtLweEvaluator, MulRelinEqualsTheSixProductFormula) {
  const Scheme scheme;
  const BigUint& q = scheme.q();
  const SimpleRandomGenerator generator = SimpleRandomGenerator::from_seed(seed(42));
  const auto draw = [&] { return *generator.range(BigUint(0), q); };
  // A residue far above q: q*q plus a draw, whose reduction modulo q is the draw itself.
  const BigUint unreduced = q * q + draw();
  const struct {
    Ciphertext key;
    Ciphertext ct1;
    Ciphertext ct2;
    const char* why;
  } kCases[] = {
      {scheme.keys.relin.k, {Degree{1}, {draw(), draw()}, 1}, {Degree{1}, {draw(), draw()}, 2},
       "a generated key: its mask is zero"},
      {{Degree{1}, {draw(), draw()}, std::nullopt}, {Degree{1}, {draw(), draw()}, 1}, {Degree{1}, {draw(), draw()}, 2},
       "a key with a non-zero mask takes the general path"},
      {{Degree{1}, {unreduced, q + BigUint(1)}, std::nullopt},
       {Degree{1}, {unreduced, q + draw()}, 1},
       {Degree{1}, {q, unreduced}, 2},
       "unreduced residues, as a stored document may hold"},
      {{Degree{1}, {BigUint(0), BigUint(0)}, std::nullopt}, {Degree{1}, {BigUint(0), draw()}, 1},
       {Degree{1}, {draw(), BigUint(0)}, 2}, "zeros"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    // Each row's key is wrapped in a RelinKey, so mul_relin is also compared with the formula for
    // keys the fixture did not generate.
    const auto result = mul_relin(scheme.parameters, RelinKey{c.key}, c.ct1, c.ct2);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->bm, six_product_mul_relin(q, c.key, c.ct1, c.ct2));
  }
}

TEST(CrtLweEvaluator, MulRelinChecksEveryDegreeBeforeReadingResidues) {
  const Scheme scheme;
  // The rows pin the order of checks. Unequal ciphertext degrees are reported first, even with a
  // bad key (row 1, 2, 0). Next comes a key degree other than 1, even when both ciphertexts share
  // degree 0 (row 0, 0, kMaxLevel). Last comes a common ciphertext degree other than 1.
  const struct {
    std::uint64_t ct1;
    std::uint64_t ct2;
    std::uint64_t key;
    const char* expected;
  } kCases[] = {
      {1, 0, 1, "Arithmetic(DegreeMismatch)"},
      {0, 1, 1, "Arithmetic(DegreeMismatch)"},
      {1, 2, 0, "Arithmetic(DegreeMismatch)"},
      {1, 1, 0, "Arithmetic(CipherDegreeMismatch)"},
      {1, 1, 2, "Arithmetic(CipherDegreeMismatch)"},
      {0, 0, kMaxLevel, "Arithmetic(CipherDegreeMismatch)"},
      {0, 0, 1, "Arithmetic(RelinKeyDegreeMismatch)"},
      {2, 2, 1, "Arithmetic(RelinKeyDegreeMismatch)"},
      {kMaxLevel, kMaxLevel, 1, "Arithmetic(RelinKeyDegreeMismatch)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    // The key is itself shaped with the row's degree, so the rows differ only in degrees.
    const auto result = mul_relin(scheme.parameters, RelinKey{shaped(c.key, std::nullopt)}, shaped(c.ct1, 1),
                                  shaped(c.ct2, 1));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(error::debug(result.error()), c.expected);
  }
}

TEST(CrtLweEvaluator, MulRelinRefusesALevelBeyond64Bits) {
  const Scheme scheme;
  // The result level is the sum of both levels, with absent counted as 0, and must fit in 64 bits.
  // 2^63 + 2^63 would wrap to 0, so it is refused with LevelOverflow.
  const struct {
    std::optional<std::uint64_t> lhs;
    std::optional<std::uint64_t> rhs;
    std::optional<std::uint64_t> expected;  // absent level expected when `overflows` is false
    bool overflows;
    const char* why;
  } kCases[] = {
      {std::nullopt, std::nullopt, std::nullopt, false, "integers"},
      {std::nullopt, kMaxLevel, kMaxLevel, false, "the second level is taken as it is"},
      {kMaxLevel - 1, 1, kMaxLevel, false, "the largest level is reached exactly"},
      {kMaxLevel, std::nullopt, kMaxLevel, false, "an absent second level adds 0"},
      {kMaxLevel, 1, std::nullopt, true, "one past the largest level"},
      {1ULL << 63, 1ULL << 63, std::nullopt, true, "a sum that would wrap to 0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto result = mul_relin(scheme.parameters, scheme.keys.relin, shaped(1, c.lhs), shaped(1, c.rhs));
    if (c.overflows) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(error::debug(result.error()), "LevelOverflow");
    } else {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(result->lv, c.expected);
    }
  }
}

TEST(CrtLweEvaluator, DivisionMultipliesByTheScaledEncryptionOfOne) {
  const Scheme scheme;
  const Ciphertext one = encrypt_float(scheme.parameters, scheme.keys.secret, 1.0, 2);
  // div_by_scalar multiplies the dividend by e1 scaled by 10^6 / 4 = 250000, with its level raised
  // by 6; the expected value repeats that step with mul_relin.
  const auto quotient = div_by_scalar(scheme.parameters, one, 4.0, scheme.keys.relin, scheme.keys.public_keys);
  ASSERT_TRUE(quotient.has_value());
  // Precision 2 gives c = 3: y = 10^6 / 4, and the level 2 + 2 + 6.
  const auto expected = mul_relin(scheme.parameters, scheme.keys.relin, one, scaled_one(scheme, 250000, 6));
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(*quotient, *expected);
  EXPECT_EQ(quotient->lv, 10U);
  // 1.0 at level 2 times 250000 at level 8 is 0.25 at level 10.
  EXPECT_DOUBLE_EQ(decrypt_float(scheme.parameters, scheme.keys.secret, *quotient), 0.25);
}

TEST(CrtLweEvaluator, DivisionByANegativeScalarMultipliesByMinusOne) {
  const Scheme scheme;
  const Ciphertext one = encrypt_float(scheme.parameters, scheme.keys.secret, 1.0, 2);
  const auto quotient = div_by_scalar(scheme.parameters, one, -2.0, scheme.keys.relin, scheme.keys.public_keys);
  ASSERT_TRUE(quotient.has_value());
  // The reciprocal uses |scalar|, 10^6 / 2 = 500000; the sign enters as a second mul_relin by em1.
  const auto positive = mul_relin(scheme.parameters, scheme.keys.relin, one, scaled_one(scheme, 500000, 6));
  ASSERT_TRUE(positive.has_value());
  const auto expected = mul_relin(scheme.parameters, scheme.keys.relin, *positive, scheme.keys.public_keys.em1);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(*quotient, *expected);
  // The level is again 10, so the multiplication by em1 adds no level here.
  EXPECT_EQ(quotient->lv, 10U);
  EXPECT_DOUBLE_EQ(decrypt_float(scheme.parameters, scheme.keys.secret, *quotient), -0.5);
}

TEST(CrtLweEvaluator, DivisionGivesTheQuotientAtTheSummedLevel) {
  const double kInfinity = std::numeric_limits<double>::infinity();
  // The level is the dividend level (absent as 0) plus e1's level, which is 2 in these rows, plus
  // the exponent of the reciprocal's power of ten. That gives 0 + 2 + 6 = 8 for the integer 7 and
  // 1 + 2 + 6 = 9 for 3.0 at level 1. 10^6 / 1e-13 = 1e19 is still below 2^64. An infinite scalar
  // makes the reciprocal 0, so the quotient decrypts to 0.
  const struct {
    Operand dividend;
    double scalar;
    std::uint64_t precision;
    double expected;
    std::uint64_t level;
    const char* why;
  } kCases[] = {
      {{7, std::nullopt}, 2.0, 2, 3.5, 8, "an integer becomes a fixed-point number: level 2 + 6"},
      {{1.0, 2}, 4.0, 9, 0.25, 22, "precision 9, the largest whose 10^18 fits: level 2 + 2 + 18"},
      {{1.0, 2}, 1e-13, 2, 1e13, 10, "a reciprocal just below 2^64 after scaling"},
      {{3.0, 1}, kInfinity, 2, 0.0, 9, "an infinite scalar gives 0"},
      {{3.0, 1}, -kInfinity, 2, 0.0, 9, "a negative infinite scalar gives 0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    // A fresh scheme per row, since each row changes the precision on its parameters.
    Scheme scheme;
    scheme.parameters.floating_point_precision = c.precision;
    const auto quotient = div_by_scalar(scheme.parameters, encrypt_operand(scheme, c.dividend), c.scalar,
                                        scheme.keys.relin, scheme.keys.public_keys);
    ASSERT_TRUE(quotient.has_value());
    EXPECT_EQ(quotient->lv, c.level);
    EXPECT_DOUBLE_EQ(decrypt_float(scheme.parameters, scheme.keys.secret, *quotient), c.expected);
  }
}

TEST(CrtLweEvaluator, DivisionRefusesScalarsItCannotRepresent) {
  // ±0 gives DivisionByZero. Each other row has a reciprocal with no uint64 form: 10^6 / 10^-14 =
  // 10^20 is above 2^64, 1 / 5e-324 is infinite, and NaN has no value at all.
  const struct {
    double scalar;
    std::uint64_t precision;
    const char* expected;
    const char* why;
  } kCases[] = {
      {0.0, 2, "DivisionByZero", "zero"},
      {-0.0, 2, "DivisionByZero", "negative zero"},
      {2.0, 10, "TUConversion", "10^20 wraps modulo 2^64"},
      {2.0, 1ULL << 31, "TUConversion", "2c would wrap to 0 modulo 2^32"},
      {2.0, kMaxLevel, "TUConversion", "the largest precision"},
      {1e-14, 2, "TUConversion", "10^6 / 10^-14 saturates"},
      {5e-324, 2, "TUConversion", "the reciprocal of the smallest subnormal is infinite"},
      {std::nan(""), 2, "TUConversion", "NaN has no quotient"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    Scheme scheme;
    scheme.parameters.floating_point_precision = c.precision;
    // The ciphertext's own precision is fixed at 2; only the division reads the changed
    // floating_point_precision.
    const Ciphertext ct = encrypt_float(scheme.parameters, scheme.keys.secret, 1.0, 2);
    const auto quotient = div_by_scalar(scheme.parameters, ct, c.scalar, scheme.keys.relin, scheme.keys.public_keys);
    ASSERT_FALSE(quotient.has_value());
    EXPECT_EQ(error::debug(quotient.error()), c.expected);
  }
}

TEST(CrtLweEvaluator, DivisionRefusesLevelsBeyond64Bits) {
  // With e1 at level L and the dividend at level d, both L + 6 and d + L + 6 must fit. kMaxLevel -
  // 8 + 2 + 6 = kMaxLevel is accepted, and kMaxLevel - 7 is one past. An e1 at kMaxLevel - 5
  // overflows as soon as 6 is added to it.
  const struct {
    std::optional<std::uint64_t> dividend_level;
    std::optional<std::uint64_t> one_level;
    std::optional<std::uint64_t> expected;  // nullopt: LevelOverflow
    const char* why;
  } kCases[] = {
      {kMaxLevel - 8, 2, kMaxLevel, "the largest level is reached exactly"},
      {kMaxLevel - 7, 2, std::nullopt, "the final level overflows"},
      {2, kMaxLevel - 5, std::nullopt, "e1's level plus 6 overflows"},
      {kMaxLevel - 6, std::nullopt, kMaxLevel, "an e1 without level counts as level 0"},
      {std::nullopt, kMaxLevel - 6, kMaxLevel, "an integer dividend takes the reciprocal's level"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    Scheme scheme;
    // Only e1's level changes between rows; the dividend is a shaped ciphertext of degree 1.
    scheme.keys.public_keys.e1.lv = c.one_level;
    const auto quotient = div_by_scalar(scheme.parameters, shaped(1, c.dividend_level), 3.0, scheme.keys.relin,
                                        scheme.keys.public_keys);
    if (c.expected) {
      ASSERT_TRUE(quotient.has_value());
      EXPECT_EQ(quotient->lv, c.expected);
    } else {
      ASSERT_FALSE(quotient.has_value());
      EXPECT_EQ(error::debug(quotient.error()), "LevelOverflow");
    }
  }
}

TEST(CrtLweEvaluator, DivisionReportsDegreeErrorsOfItsMultiplications) {
  const struct {
    // The degrees of e1 and em1 are set per row. The first multiplication, dividend by scaled e1,
    // reports unequal degrees, or a common degree other than 1 as RelinKeyDegreeMismatch. em1's
    // degree matters only for a negative scalar, in the second multiplication.
    std::uint64_t dividend;
    std::uint64_t one;
    std::uint64_t minus_one;
    double scalar;
    const char* expected;
  } kCases[] = {
      {2, 1, 1, 2.0, "Arithmetic(DegreeMismatch)"},
      {1, kMaxLevel, 1, 2.0, "Arithmetic(DegreeMismatch)"},
      {2, 2, 1, 2.0, "Arithmetic(RelinKeyDegreeMismatch)"},
      {1, 1, 0, -2.0, "Arithmetic(DegreeMismatch)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    Scheme scheme;
    scheme.keys.public_keys.e1.dg = Degree{c.one};
    scheme.keys.public_keys.em1.dg = Degree{c.minus_one};
    const auto quotient = div_by_scalar(scheme.parameters, shaped(c.dividend, 2), c.scalar, scheme.keys.relin,
                                        scheme.keys.public_keys);
    ASSERT_FALSE(quotient.has_value());
    EXPECT_EQ(error::debug(quotient.error()), c.expected);
  }
}

TEST(CrtLweEvaluator, EveryOperationNeedsTheAllocator) {
  Scheme scheme;
  const Ciphertext ct = encrypt_integer(scheme.parameters, scheme.keys.secret, 1);
  // Reset after ct is encrypted; each of the four operations below then fails with the same nested
  // error.
  scheme.parameters.allocator.reset();
  const auto& p = scheme.parameters;
  const auto& keys = scheme.keys;
  const std::expected<Ciphertext, CrtLweEvaluatorError> results[] = {
      sum(p, ct, ct),
      sub(p, ct, ct),
      mul_relin(p, keys.relin, ct, ct),
      div_by_scalar(p, ct, 2.0, keys.relin, keys.public_keys),
  };
  for (const auto& result : results) {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(error::debug(result.error()), "GetAllocator(NoAllocator)");
  }
}

}  // namespace
}  // namespace talix::cypher::small_glwe::crt_1d_lwe::evaluator
