/*
 * Tests the single-element GLWE primitives a_times_s, encrypt_inplace and decrypt. encrypt_inplace
 * writes the body as (mask·s + noise + delta·message) mod q and, for degree one, stores the mask
 * in bm[1]. decrypt takes (body − mask·s) mod q and divides by delta, rounding halves up. A degree
 * above one is refused with DegreeMismatch and leaves the ciphertext unchanged, while a zero
 * modulus or delta throws InternalFault.
 */
#include "cypher/small_glwe/cypher.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fault/fault.hpp"

namespace talix::cypher::small_glwe {
namespace {

BigUint big(std::uint64_t v) { return BigUint(v); }

// A 5,120-bit modulus, the size of the full modulus Q.
BigUint large_modulus() { return BigUint::pow(2, 5119) + BigUint::pow(3, 1000) + big(1); }

// A ciphertext with zeros in both the body and the mask, and level 2.
Ciphertext empty_ciphertext(std::uint64_t degree) {
  return Ciphertext{Degree{degree}, {big(0), big(0)}, std::uint64_t{2}};
}

// With s = (3, 5) and q = 101: [7] gives 21, and [7, 11] gives 21 + 55 = 76. [30, 11] gives 90 +
// 55 = 145 ≡ 44.
TEST(ATimesS, SumsMaskTimesSecretOverAtMostTwoElements) {
  const ResiduePair s{big(3), big(5)};
  const BigUint q(101);
  const struct {
    std::vector<BigUint> mask;
    std::uint64_t expected;
    const char* why;
  } kCases[] = {
      {{}, 0, "an empty mask gives zero"},
      {{big(7)}, 21, "one element"},
      {{big(7), big(11)}, 76, "two elements"},
      {{big(30), big(11)}, 44, "the sum is reduced"},
      {{big(7), big(11), big(1000)}, 76, "elements beyond two are ignored"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(a_times_s(c.mask, s, q), big(c.expected));
  }
}

TEST(EncryptInplace, WritesBodyAndMask) {
  const BigUint q = large_modulus();
  const BigUint a = q - BigUint::pow(5, 2000);
  const BigUint s = q - BigUint::pow(7, 1500);
  const BigUint noise(17);
  const BigUint message = BigUint::pow(2, 2047) + big(9);
  const BigUint delta = BigUint::pow(10, 600);
  const std::vector<BigUint> mask{a};

  Ciphertext ct = empty_ciphertext(1);
  ASSERT_TRUE(encrypt_inplace(q, delta, noise, mask, message, {s, big(0)}, ct).has_value());
  EXPECT_EQ(ct.bm[0], (a * s + noise + delta * message) % q);
  EXPECT_EQ(ct.bm[1], a);
  EXPECT_EQ(ct.dg, Degree{1});
  EXPECT_EQ(ct.lv, std::uint64_t{2});
}

// At degree 0 the mask slot keeps 555, but the body still uses the given mask: 20·30 + 2 + 3·100 =
// 902.
TEST(EncryptInplace, DegreeZeroKeepsTheOldMaskButUsesItInTheBody) {
  const BigUint q(1009);
  Ciphertext ct{Degree{0}, {big(0), big(555)}, std::nullopt};
  const std::vector<BigUint> mask{big(20)};
  ASSERT_TRUE(encrypt_inplace(q, big(3), big(2), mask, big(100), {big(30), big(0)}, ct).has_value());
  EXPECT_EQ(ct.bm[0], big((20 * 30 + 2 + 3 * 100) % 1009));
  EXPECT_EQ(ct.bm[1], big(555));
}

// The noise and the message alias bm[0], and the mask views bm[1]. The expected 20·30 + 40 + 3·40
// = 760 shows the operands are read before the body is overwritten.
TEST(EncryptInplace, AcceptsTheCiphertextsOwnElementsAsOperands) {
  const BigUint q(1009);
  Ciphertext ct{Degree{1}, {big(40), big(20)}, std::nullopt};
  const std::span<const BigUint> own_mask = ct.mask();
  ASSERT_TRUE(encrypt_inplace(q, big(3), ct.bm[0], own_mask, ct.bm[0], {big(30), big(0)}, ct).has_value());
  EXPECT_EQ(ct.bm[0], big((20 * 30 + 40 + 3 * 40) % 1009));
  EXPECT_EQ(ct.bm[1], big(20));
}

TEST(EncryptInplace, DegreeAboveOneIsRefusedWithTheCiphertextUntouched) {
  Ciphertext ct{Degree{2}, {big(4), big(6)}, std::nullopt};
  const Ciphertext before = ct;
  const std::vector<BigUint> mask{big(1), big(2)};
  const auto result = encrypt_inplace(big(101), big(1), big(0), mask, big(5), {big(3), big(0)}, ct);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(error::debug(result.error()), "DegreeMismatch");
  EXPECT_EQ(ct, before);
}

TEST(EncryptInplace, ZeroModulusIsAFault) {
  Ciphertext ct = empty_ciphertext(1);
  const std::vector<BigUint> mask{big(1)};
  EXPECT_THROW((void)encrypt_inplace(BigUint(), big(1), big(0), mask, big(5), {big(3), big(0)}, ct),
               InternalFault);
  const std::vector<BigUint> no_mask;
  EXPECT_THROW((void)encrypt_inplace(BigUint(), big(1), big(0), no_mask, big(5), {big(3), big(0)}, ct),
               InternalFault);
  // A throwing call leaves the ciphertext as it was.
  EXPECT_EQ(ct, empty_ciphertext(1));
}

// delta·m is about 2^5000, below q's 2^5119, so the zero-noise round trip is exact.
TEST(Decrypt, RecoversTheMessageOfANoiselessEncryption) {
  const BigUint q = large_modulus();
  const ResiduePair s{q - BigUint::pow(11, 1400), big(0)};
  const std::vector<BigUint> mask{BigUint::pow(13, 1300)};
  const struct {
    BigUint delta;
    BigUint message;
    const char* why;
  } kCases[] = {
      {big(1), big(0), "zero message"},
      {big(1), q - big(1), "delta one, largest residue"},
      {BigUint::pow(2, 3000), BigUint::pow(2, 2000) + big(3), "large delta, delta * m < q"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    Ciphertext ct = empty_ciphertext(1);
    ASSERT_TRUE(encrypt_inplace(q, c.delta, big(0), mask, c.message, s, ct).has_value());
    const auto decrypted = decrypt(q, c.delta, ct.mask(), s, ct);
    ASSERT_TRUE(decrypted.has_value());
    EXPECT_EQ(*decrypted, c.message);
  }
}

// a·s = 20·30 = 600. A body of 700 gives 100, a body of 100 wraps to 509, and a body of 600 gives
// 0.
TEST(Decrypt, WithDeltaOneReturnsBodyMinusMaskTimesSecret) {
  const BigUint q(1009);
  const ResiduePair s{big(30), big(0)};
  const struct {
    std::uint64_t body;
    const char* why;
  } kCases[] = {
      {700, "body above a*s"},
      {100, "body below a*s wraps around"},
      {600, "body equal to a*s"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const Ciphertext ct{Degree{1}, {big(c.body), big(20)}, std::nullopt};
    const auto decrypted = decrypt(q, big(1), ct.mask(), s, ct);
    ASSERT_TRUE(decrypted.has_value());
    EXPECT_EQ(*decrypted, big((c.body + 1009 - 600) % 1009));
  }
}

// s is zero, so the value is the body itself. 7/2 = 3.5 → 4, 5/2 → 3, 4/3 → 1, 5/3 → 2.
TEST(Decrypt, RoundsHalvesUpward) {
  const struct {
    std::uint64_t body, delta, expected;
    const char* why;
  } kCases[] = {
      {7, 2, 4, "7/2 goes up"},
      {5, 2, 3, "5/2 goes up"},
      {4, 3, 1, "4/3 goes down"},
      {5, 3, 2, "5/3 goes up"},
  };
  const ResiduePair s{big(0), big(0)};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const Ciphertext ct{Degree{1}, {big(c.body), big(0)}, std::nullopt};
    const auto decrypted = decrypt(big(1009), big(c.delta), ct.mask(), s, ct);
    ASSERT_TRUE(decrypted.has_value());
    EXPECT_EQ(*decrypted, big(c.expected));
  }
}

TEST(Decrypt, DegreeAboveOneIsRefused) {
  const Ciphertext forged{Degree{2}, {big(4), big(6)}, std::nullopt};
  const std::vector<BigUint> mask{big(6)};
  const auto decrypted = decrypt(big(101), big(1), mask, {big(3), big(0)}, forged);
  ASSERT_FALSE(decrypted.has_value());
  EXPECT_EQ(error::debug(decrypted.error()), "DegreeMismatch");
}

TEST(Decrypt, ZeroModulusOrDeltaIsAFault) {
  const Ciphertext ct{Degree{1}, {big(4), big(6)}, std::nullopt};
  const ResiduePair s{big(3), big(0)};
  EXPECT_THROW((void)decrypt(BigUint(), big(1), ct.mask(), s, ct), InternalFault);
  EXPECT_THROW((void)decrypt(big(101), BigUint(), ct.mask(), s, ct), InternalFault);
}

}  // namespace
}  // namespace talix::cypher::small_glwe
