/*
 * Pins the signed and float encodings of a CRT 1-D LWE plaintext and the decimal-point helper,
 * using one shared engine whose first basis prime p1 serves as the encoding modulus. Signed cases
 * fix the centred range. A value v is stored as v, or as n - |v| when negative. Residues from
 * floor(n/2) upward decode as negative, and values that would land on the wrong side are refused
 * with OutOfRange. Float cases fix scaling by radix^precision, rounding, refusal of values with no
 * 64-bit fixed-point form, and the sign of decoded zeros. The last test fixes the order of trace
 * records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cypher/small_glwe/crt.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/float.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/radix.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/signed.hpp"
#include "cypher/small_glwe/random.hpp"
#include "fault/fault.hpp"
#include "recording_sink.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe::encoding {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// decode_double falls back to NaN, which compares unequal to every value, so a failed decode also
// fails the case's equality check.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

BigInt signed_value(std::int64_t v) { return BigInt::from_i64(v); }
// Subtracting from a BigUint zero gives negatives of values such as h + 1, which lie far outside
// the int64 range that signed_value accepts.
BigInt negated(const BigInt& v) { return BigUint(0) - v; }

// The basis primes of the 128-bit level, with a small test shadow.
const CrtEngine& engine() {
  // Built once on the first call and then shared by every test that calls engine().
  static const CrtEngine instance = *CrtEngine::new_maybe_shadow(
      CrtBasis{{BigInt::pow(2, 2048) + BigInt::pow(2, 217) + BigUint(2935),
                BigInt::pow(2, 2048) + BigInt::pow(2, 593) + BigUint(1325)}},
      BigInt::pow(2, 127) - BigUint(1));
  return instance;
}
const BigUint& p1() { return engine().basis().primes[0]; }
// Integer division. p1 is 2^2048 + 2^217 + 2935, which is odd, so h is (p1 - 1) / 2 and p1 = 2h +
// 1. The signed range that round-trips is then -(h + 1) .. h - 1.
BigUint half() { return p1() / BigUint(2); }

SimpleRandomGenerator seeded() {
  std::array<std::uint8_t, 32> seed{};
  // A constant seed makes the random round-trip tests draw the same values on every run.
  seed.fill(0x5a);
  return SimpleRandomGenerator::from_seed(seed);
}

// Matches the OutOfRange alternative of the EncodingError variant.
bool is_out_of_range(const EncodingError& e) { return std::holds_alternative<error::Flag<"OutOfRange">>(e); }

// Float encoding leaves the second residue zero, so float plaintexts are rebuilt here with m[1] =
// 0.
Plaintext float_plaintext(BigUint m0, std::optional<std::uint64_t> lv) {
  return Plaintext{.lv = lv, .m = {std::move(m0), BigUint(0)}};
}

double decode_double(const Plaintext& plaintext) {
  // The context's precision does not place the point; the decoding cases below show that the
  // plaintext's own level does (level 3 gives -0.001, and no level gives an integer).
  const auto decoded = decode(plaintext, FloatCodingContext{engine(), 2, 10});
  // EXPECT rather than ASSERT, so the helper can still return a value; the caller's comparison
  // then fails against NaN as well.
  EXPECT_TRUE(decoded.has_value());
  return decoded.value_or(kNaN);
}

Plaintext encode_double(double x, std::uint64_t precision) {
  auto encoded = encode(x, FloatCodingContext{engine(), precision, 10});
  EXPECT_TRUE(encoded.has_value());
  // On failure a default Plaintext is returned after the failure is recorded, so the caller's
  // later checks still run.
  return encoded.has_value() ? std::move(*encoded) : Plaintext{};
}

// --- signed ---

TEST(SignedEncoding, CentresValuesAndRefusesThoseThatWouldNotComeBack) {
  // Worked for n = 11, where floor(n/2) = 5. -1 is stored as 11 - 1 = 10, and -6 is stored as 5,
  // which decodes back as 5 - 11 = -6. -7 would be stored as 4, which decodes as 4, so it is
  // refused. For n = 10, 5 is stored as 5 but decodes as -5.
  const struct {
    std::uint64_t n;
    std::int64_t v;
    std::optional<std::uint64_t> stored;  // absent: OutOfRange
    const char* why;
  } kCases[] = {
      {11, 0, 0, "zero"},
      {11, 5, 5, "floor(n/2) is accepted"},
      {11, 6, std::nullopt, "above floor(n/2)"},
      {11, -1, 10, "negative as n - |v|"},
      {11, -6, 5, "-(floor(n/2) + 1) is the lowest value that comes back for odd n"},
      {11, -7, std::nullopt, "would be stored as 4 and decode as 4"},
      {11, -12, std::nullopt, "beyond -n there is no residue at all"},
      {10, 5, 5, "even n: floor(n/2) is accepted (it decodes as -5)"},
      {10, -5, 5, "even n: -(n - floor(n/2)) is the lowest"},
      {10, -6, std::nullopt, "even n: would be stored as 4 and decode as 4"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    // A non-zero start value shows that a refused encoding leaves the target as it was, while an
    // accepted one overwrites it.
    BigUint target(77);
    const auto result = encode_inplace(target, signed_value(c.v), BigUint(c.n));
    if (c.stored.has_value()) {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(target, BigUint(*c.stored));
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_TRUE(is_out_of_range(result.error()));
      // error::debug renders a bare flag as its name.
      EXPECT_EQ(error::debug(result.error()), "OutOfRange");
      EXPECT_EQ(target, BigUint(77)) << "target untouched";
    }
  }
}

TEST(SignedDecoding, SendsResiduesFromTheMidpointUpToTheNegativeSide) {
  // Decoding reduces r modulo n first and then maps residues from floor(n/2) = 5 upward to r - n.
  // For example, 27 mod 11 = 5, which becomes 5 - 11 = -6.
  const struct {
    std::uint64_t r;
    std::int64_t expected;
    const char* why;
  } kCases[] = {
      {0, 0, "zero"},      {4, 4, "below the midpoint"}, {5, -6, "the midpoint floor(11/2) is negative"},
      {10, -1, "n - 1"},   {11, 0, "n reduces to zero"}, {27, -6, "reduced before centring"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    // Starts at 99, so a decode that left the target alone would be caught.
    BigInt target = signed_value(99);
    ASSERT_TRUE(decode_inplace(target, BigUint(c.r), BigUint(11)).has_value());
    EXPECT_EQ(target, signed_value(c.expected));
  }
}

TEST(SignedDecoding, AZeroModulusIsAFault) {
  BigInt target;
  // A zero modulus throws InternalFault instead of returning an error value.
  EXPECT_THROW((void)decode_inplace(target, BigUint(3), BigUint(0)), InternalFault);
}

TEST(SignedEncoding, BoundsAgainstTheFirstBasisPrime) {
  const BigUint h = half();
  // With p1 = 2h + 1, h is stored as h and decodes as h - p1 = -(h + 1). -(h + 1) is stored as p1
  // - (h + 1) = h and comes back. -(h + 2) would be stored as h - 1, which decodes as positive, so
  // it is refused.
  const struct {
    BigInt v;
    std::optional<BigInt> decoded;  // absent: OutOfRange
    const char* why;
  } kCases[] = {
      {h, h - p1(), "floor(p1/2) is accepted but decodes as floor(p1/2) - p1"},
      {h + BigUint(1), std::nullopt, "floor(p1/2) + 1"},
      {h - BigUint(1), h - BigUint(1), "the largest value that comes back"},
      {negated(h + BigUint(1)), negated(h + BigUint(1)), "the lowest value that comes back"},
      {negated(h + BigUint(2)), std::nullopt, "one below the lowest"},
      {negated(p1() + BigUint(1)), std::nullopt, "beyond -p1"},
      {signed_value(-1), signed_value(-1), "stored as p1 - 1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    BigUint stored;
    const auto encoded = encode_inplace(stored, c.v, p1());
    // An encoding succeeds exactly when the row gives a decoded value; refused rows stop here.
    ASSERT_EQ(encoded.has_value(), c.decoded.has_value());
    if (!encoded.has_value()) continue;
    BigInt decoded;
    ASSERT_TRUE(decode_inplace(decoded, stored, p1()).has_value());
    EXPECT_EQ(decoded, *c.decoded);
  }
}

TEST(SignedEncoding, CleartextSlotsAreBothEncodedAgainstTheFirstPrime) {
  // Both slots are reduced by p1, not each by its own basis prime, and encoding a cleartext sets
  // no level.
  const auto plaintext = encode(Cleartext{{signed_value(-1), signed_value(-2)}}, engine());
  ASSERT_TRUE(plaintext.has_value());
  EXPECT_FALSE(plaintext->lv.has_value());
  EXPECT_EQ(plaintext->m, (ResiduePair{p1() - BigUint(1), p1() - BigUint(2)}));

  const auto decoded = decode(*plaintext, engine());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, (Cleartext{{signed_value(-1), signed_value(-2)}}));
}

TEST(SignedEncoding, AnOutOfRangeSlotEndsTheCleartextEncoding) {
  const BigInt too_big = half() + BigUint(1);
  // Whichever slot is out of range, no plaintext is produced.
  for (const Cleartext& cleartext : {Cleartext{{too_big, signed_value(0)}}, Cleartext{{signed_value(0), too_big}}}) {
    const auto plaintext = encode(cleartext, engine());
    ASSERT_FALSE(plaintext.has_value());
    EXPECT_TRUE(is_out_of_range(plaintext.error()));
  }
}

TEST(SignedDecoding, IgnoresTheLevel) {
  // Level 3 would scale a float, but signed decoding reads both residues as plain integers modulo
  // p1.
  const Plaintext plaintext{.lv = 3, .m = {p1() - BigUint(1), BigUint(5)}};
  const auto decoded = decode(plaintext, engine());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, (Cleartext{{signed_value(-1), signed_value(5)}}));
}

TEST(SignedEncoding, RandomIntegersAcrossTheWholeRangeComeBackUnchanged) {
  const SimpleRandomGenerator generator = seeded();
  const BigUint lowest_magnitude = half() + BigUint(1);  // the range is -(h + 1) .. h - 1
  // 2h + 1 equals p1, so the draws, once shifted down by h + 1, cover the range given above.
  const BigUint width = half() * BigUint(2) + BigUint(1);
  for (int i = 0; i < 300; ++i) {
    const BigInt v = *generator.range(BigUint(0), width) - lowest_magnitude;
    BigUint stored;
    ASSERT_TRUE(encode_inplace(stored, v, p1()).has_value());
    BigInt decoded;
    ASSERT_TRUE(decode_inplace(decoded, stored, p1()).has_value());
    ASSERT_EQ(decoded, v) << v.to_decimal();
  }
}

// --- float ---

TEST(FloatEncoding, ScalesRoundsAndCentresBySign) {
  const BigUint top(kU64Max);
  // Stored as round(|x| * 10^precision) for non-negative results, and as p1 minus that for
  // negative ones: -2.5 at precision 0 rounds to 3 and is stored as p1 - 3. In IEEE arithmetic 0 *
  // infinity is NaN, yet the precision-400 zero row expects a stored zero, not a refusal.
  const struct {
    double x;
    std::uint64_t precision;
    BigUint m0;
    const char* why;
  } kCases[] = {
      {1.005, 2, BigUint(100), "1.005 * 100 is 100.49999999999999 in double precision"},
      {3.25, 2, BigUint(325), "exact"},
      {2.5, 0, BigUint(3), "halves away from zero"},
      {-2.5, 0, p1() - BigUint(3), "halves away from zero, then centred"},
      {-0.0, 2, BigUint(0), "-0.0 counts as non-negative"},
      {-0.0001, 2, BigUint(0), "a negative value rounding to zero stores zero"},
      {0x1p64 - 2048, 0, BigUint(kU64Max - 2047), "the largest double below 2^64 converts exactly"},
      {-(0x1p64 - 2048), 0, p1() - BigUint(kU64Max - 2047), "and so does its negative"},
      {0.0, 400, BigUint(0), "zero stays zero where 10^400 overflows to infinity"},
      {1.5, 65536 + 2, BigUint(150), "only the low 16 bits of the precision are the exponent"},
      {40.0, 65535, BigUint(4), "precision 65535 is the exponent -1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const Plaintext plaintext = encode_double(c.x, c.precision);
    // The level keeps the whole precision value, even where only its low 16 bits set the exponent,
    // as in 65536 + 2.
    EXPECT_EQ(plaintext.lv, c.precision) << "the full 64-bit precision is the level";
    EXPECT_EQ(plaintext.m, (ResiduePair{c.m0, BigUint(0)}));
  }
}

TEST(FloatEncoding, RefusesValuesWithoutA64BitFixedPointForm) {
  // Refusal depends on the scaled magnitude, so 1e18 and -1e18 at precision 2 both fail: 1e20
  // exceeds 2^64, which is about 1.8e19.
  const struct {
    double x;
    std::uint64_t precision;
    const char* why;
  } kCases[] = {
      {kNaN, 2, "NaN"},
      {kInf, 2, "infinity"},
      {-kInf, 2, "minus infinity"},
      {1e18, 2, "10^20 is above 2^64"},
      {-1e18, 2, "the magnitude counts, not the sign"},
      {0x1p64, 0, "exactly 2^64"},
      {0x1p64 / 100 * (1 + 0x1p-52), 2, "just above 2^64 after scaling"},
      {1e-300, 400, "a finite value times a scale that overflows to infinity"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto encoded = encode(c.x, FloatCodingContext{engine(), c.precision, 10});
    ASSERT_FALSE(encoded.has_value());
    EXPECT_TRUE(is_out_of_range(encoded.error()));
  }
}

TEST(FloatEncoding, MatchesTheRoundTripThroughTheEngine) {
  // The encoder writes [v mod p1, 0] directly instead of to_crt(from_crt([v, 0])).
  const CrtEngine small = *CrtEngine::new_maybe_shadow(CrtBasis{{BigUint(3), BigUint(5)}}, BigUint(7));
  // On the small engine with primes 3 and 5, 0.07 at precision 2 gives v = 7, so the first residue
  // is 7 mod 3 = 1 and the second is 0.
  const struct {
    const CrtEngine& engine;
    double x;
    const char* why;
  } kCases[] = {
      {engine(), 0.0, "zero"},          {engine(), 1.0, "one"},
      {engine(), -1.0, "p1 - 100"},     {engine(), 2.5, "a half"},
      {engine(), -2.5, "p1 - 250"},     {engine(), 1e15, "large"},
      {engine(), -1e15, "p1 - 10^17"},
      {small, 0.07, "v = 7 above p1 = 3"}, {small, -0.01, "v = 3 - 1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const BigUint& prime = c.engine.basis().primes[0];
    const auto encoded = encode(c.x, FloatCodingContext{c.engine, 2, 10});
    ASSERT_TRUE(encoded.has_value());
    // The expected first residue is rebuilt by the same rule: n = round(|x| * 100), then prime - n
    // for negatives. So -0.01 on the small engine gives 3 - 1 = 2.
    const BigUint n(static_cast<std::uint64_t>(std::round(std::fabs(c.x) * 100)));
    const BigUint v = c.x < 0 ? prime - n : n;
    EXPECT_EQ(encoded->m, c.engine.to_crt(c.engine.from_crt({v, BigUint(0)})));
  }
}

TEST(FloatEncoding, RadixPowerUsesTheLowSixteenBitsAsASignedExponent) {
  // The low 16 bits are read as a two's-complement exponent. 65535 is -1, giving 1/10. 32768 is
  // -32768, where 2^32768 overflows to infinity and its reciprocal is 0.
  const struct {
    std::uint32_t radix;
    std::uint64_t p;
    double expected;
    const char* why;
  } kCases[] = {
      {10, 0, 1.0, "zero exponent"},
      {10, 2, 100.0, "the default precision"},
      {10, 22, 1e22, "exact up to 22"},
      {10, 65535, 0.1, "-1 gives the reciprocal"},
      {10, 65536, 1.0, "2^16 has zero low bits"},
      {2, 32768, 0.0, "-32768: the reciprocal of an overflow"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(radix_power(c.radix, c.p), c.expected);
  }
}

TEST(WrappedConversion, RoundsTheMagnitudeAndSaturates) {
  // NaN converts to 0, and infinities and magnitudes at or above 2^64 saturate to the largest
  // uint64; the sign is dropped before rounding.
  const struct {
    double x;
    std::uint64_t expected;
    const char* why;
  } kCases[] = {
      {2.5, 3, "halves away from zero"},   {-2.5, 3, "the sign is dropped"},
      {2.4999, 2, "below the half"},        {-0.0, 0, "negative zero"},
      {kNaN, 0, "NaN"},                     {kInf, kU64Max, "infinity"},
      {-kInf, kU64Max, "minus infinity"},   {1e20, kU64Max, "above 2^64"},
      {0x1p64 - 2048, kU64Max - 2047, "the largest double below 2^64"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(to_biguint(Wrapped{c.x}), BigUint(c.expected));
  }
}

TEST(FloatDecoding, CentresTheFirstResidueAndPlacesThePoint) {
  const BigUint h = half();
  // m[0] is reduced modulo p1, values above h are read as m0 - p1, and the level sets the digits
  // after the point: 12345 at level 7 is 0.0012345. h itself is about 2^2047, beyond the double
  // range, so it decodes as infinity.
  const struct {
    Plaintext plaintext;
    double expected;
    const char* why;
  } kCases[] = {
      {float_plaintext(BigUint(5), 2), 0.05, "text 0.05"},
      {float_plaintext(BigUint(12345), 2), 123.45, "text 123.45"},
      {float_plaintext(p1() - BigUint(1), 3), -0.001, "p1 - 1 at level 3"},
      {float_plaintext(BigUint(12345), std::nullopt), 12345.0, "an integer plaintext"},
      {float_plaintext(BigUint(12345), 7), 0.0012345, "zeros after the point"},
      {float_plaintext(p1() + BigUint(5), 2), 0.05, "m[0] is reduced modulo p1"},
      {Plaintext{.lv = 2, .m = {BigUint(5), BigUint(77)}}, 0.05, "m[1] is ignored"},
      {float_plaintext(h, 0), kInf, "the midpoint stays positive and overflows"},
      {float_plaintext(h + BigUint(1), 0), -kInf, "above the midpoint is negative"},
      {float_plaintext(BigUint(12345), 327), 2 * std::numeric_limits<double>::denorm_min(),
       "1.2345e-323 rounds to twice the smallest subnormal"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(decode_double(c.plaintext), c.expected);
  }
}

TEST(FloatDecoding, ZeroAndVanishingValuesKeepTheirSign) {
  // Whatever the level, a value that rounds to zero keeps the sign of its centred residue: p1 -
  // 12345 is negative, so it decodes as -0.0.
  const struct {
    BigUint m0;
    std::uint64_t lv;
    bool negative;
    const char* why;
  } kCases[] = {
      {BigUint(0), 2, false, "zero"},
      {BigUint(12345), 405, false, "below 1e-400 through the text"},
      {BigUint(12345), 406, false, "below 1e-400 without building the text"},
      {BigUint(12345), std::uint64_t{1} << 63, false, "level 2^63"},
      {p1() - BigUint(12345), kU64Max, true, "level 2^64 - 1, negative"},
      {p1() - BigUint(12345), 500, true, "negative, tiny"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const double decoded = decode_double(float_plaintext(c.m0, c.lv));
    EXPECT_EQ(decoded, 0.0);
    EXPECT_EQ(std::signbit(decoded), c.negative);
  }
}

TEST(FloatDecoding, RoundsA617DigitValueCorrectly) {
  // a = (1 + 2^-53) * 10^616 is the exact midpoint between 1 and the next double, written with 617
  // digits at level 616: a rounds to even (1), a + 1 up and a - 1 down, which needs every digit.
  const BigUint a = (BigInt::pow(2, 53) + BigUint(1)) * BigInt::pow(5, 616) * BigInt::pow(2, 563);
  // With 617 digits at level 616, exactly one digit stands before the point.
  ASSERT_EQ(a.to_decimal().size(), 617U);
  // p1 - a - 1 decodes as -(a + 1), the negative of the second row.
  const struct {
    BigUint m0;
    double expected;
    const char* why;
  } kCases[] = {
      {a, 1.0, "the tie goes to the even neighbour"},
      {a + BigUint(1), 1.0 + 0x1p-52, "just above the midpoint"},
      {a - BigUint(1), 1.0, "just below the midpoint"},
      {p1() - a - BigUint(1), -(1.0 + 0x1p-52), "negative, just above the midpoint"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(decode_double(float_plaintext(c.m0, 616)), c.expected);
  }
}

TEST(FloatDecoding, ARadixAboveTenIsAFault) {
  // Decoding with radix 16 throws InternalFault rather than returning an error.
  EXPECT_THROW((void)decode(float_plaintext(BigUint(5), 2), FloatCodingContext{engine(), 2, 16}), InternalFault);
}

TEST(FloatEncoding, RandomDoublesComeBackRoundedToThePrecision) {
  const SimpleRandomGenerator generator = seeded();
  const auto draw = [&](std::uint64_t bound) -> std::uint64_t {
    // Reads the drawn BigUint through GMP as an unsigned long; the bounds used here stay within
    // 2^53.
    return mpz_get_ui(generator.range(BigUint(0), BigUint(bound))->get());
  };
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t precision = draw(16);
    const double s = radix_power(10, precision);
    double x = 0;
    // Draws repeat until |x| * 10^precision is below 2^63, which keeps the scaled value inside the
    // 64-bit fixed-point form.
    do {
      // An integer below 2^53 times a power of two is an exact double, so x carries no rounding of
      // its own.
      const double magnitude = std::ldexp(static_cast<double>(draw(std::uint64_t{1} << 53)), -static_cast<int>(draw(100)));
      x = draw(2) == 0 ? magnitude : -magnitude;
    } while (std::fabs(x) * s >= 0x1p63);
    // n and 10^p are exact doubles, so one division is the correctly rounded n / 10^p.
    const double expected = std::copysign(std::round(std::fabs(x) * s) / s, x);
    const double decoded = decode_double(encode_double(x, precision));
    ASSERT_EQ(decoded, expected) << x << " at precision " << precision;
    // A negative value that rounds to zero is stored as zero and decodes as +0.0, so a sign is
    // expected only for a non-zero negative result.
    ASSERT_EQ(std::signbit(decoded), std::signbit(expected) && expected != 0.0) << x;
  }
}

// --- radix ---

TEST(DivideString, PlacesThePointKDigitsFromTheRight) {
  // The digits after the point are padded with zeros to k, and a 0 is written before the point
  // when no digit remains: "0" with k = 2 gives "0.00".
  const struct {
    const char* s;
    std::uint64_t k;
    const char* expected;
  } kCases[] = {
      {"12345", 0, "12345"}, {"12345", 2, "123.45"},    {"12345", 4, "1.2345"}, {"12345", 5, "0.12345"},
      {"12345", 7, "0.0012345"}, {"0", 2, "0.00"}, {"0", 0, "0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.s) + " / " + std::to_string(c.k));
    EXPECT_EQ(divide_string(c.s, c.k), c.expected);
  }
}

// --- logging ---

TEST(EncodingLog, EachSignedAndFloatOperationIsTracedBeforeItComputes) {
  constexpr const char* kSigned = "talix::cypher::small_glwe::crt_1d_lwe::encoding::signed";
  constexpr const char* kFloat = "talix::cypher::small_glwe::crt_1d_lwe::encoding::float";
  // sink.records is read after the calls, so the sink is created before them.
  const log::RecordingSink sink;
  BigUint stored;
  (void)encode_inplace(stored, half() + BigUint(1), p1());  // refused, but traced first
  BigInt decoded;
  (void)decode_inplace(decoded, BigUint(3), p1());
  (void)decode(Plaintext{.lv = std::nullopt, .m = {BigUint(1), BigUint(2)}}, engine());
  (void)encode(1.5, FloatCodingContext{engine(), 2, 10});
  (void)decode(float_plaintext(BigUint(150), 2), FloatCodingContext{engine(), 2, 10});

  using log::Level;
  // There is one record per call, except that cleartext decoding logs once and then once more for
  // each of its two slots; float decoding adds none.
  const std::vector<log::Record> expected = {
      {Level::Trace, kSigned, "signed encoding"},
      {Level::Trace, kSigned, "signed decoding BigUint"},
      {Level::Trace, kSigned, "signed decoding"},
      {Level::Trace, kSigned, "signed decoding BigUint"},
      {Level::Trace, kSigned, "signed decoding BigUint"},
      {Level::Trace, kFloat, "float encoding inplace"},
  };
  EXPECT_EQ(sink.records, expected) << "float decoding logs nothing";
}

}  // namespace
}  // namespace talix::cypher::small_glwe::crt_1d_lwe::encoding
