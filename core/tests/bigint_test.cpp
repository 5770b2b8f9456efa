/*
 * Tests for BigUint and BigInt: conversion to and from 32-bit digits with the least significant
 * first, decimal text with and without its sign, a move that leaves zero behind, wipe, to_u64 only
 * for values below 2^64, and with_capacity reserving limbs for a given bit count.
 */
#include "bigint/bigint.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace talix {
namespace {

TEST(BigInt, DigitsAreMinimalAndLeastSignificantFirst) {
  const struct {
    BigUint value;
    std::vector<std::uint32_t> digits;
    const char* why;
  } kCases[] = {
      {BigUint(0), {}, "zero has no digits"},
      {BigUint(7), {7}, "one digit below 2^32"},
      {BigUint((std::uint64_t{1} << 32) + 5), {5, 1}, "two digits"},
      {BigInt::pow(2, 64), {0, 0, 1}, "2^64 needs a third digit"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    // to_digits32 and from_digits32 must be inverses on each case, zero included as the empty
    // list.
    EXPECT_EQ(c.value.to_digits32(), c.digits);
    EXPECT_EQ(c.value.digit32_count(), c.digits.size());
    EXPECT_EQ(BigUint::from_digits32(c.digits), c.value);
  }
}

TEST(BigInt, FromDigitsDropsZeroDigitsAtTheTop) {
  const std::vector<std::uint32_t> digits{5, 0, 0};
  // Zero digits at the top are dropped: {5, 0, 0} reads as 5.
  EXPECT_EQ(BigUint::from_digits32(digits), BigUint(5));
  const std::vector<std::uint32_t> zero{0};
  EXPECT_TRUE(BigUint::from_digits32(zero).is_zero());
}

TEST(BigInt, DecimalRoundTripKeepsTheSign) {
  const auto parsed = BigInt::from_decimal("-123456789012345678901234567890");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->is_negative());
  EXPECT_EQ(parsed->to_decimal(), "-123456789012345678901234567890");
  // magnitude_decimal gives the same digits without the minus sign.
  EXPECT_EQ(parsed->magnitude_decimal(), "123456789012345678901234567890");
  EXPECT_FALSE(BigInt::from_decimal("").has_value());
  EXPECT_FALSE(BigInt::from_decimal("12a").has_value());
  EXPECT_FALSE(BigInt::from_decimal("-").has_value());
}

TEST(BigInt, MoveLeavesTheSourceZeroAndWipeClears) {
  BigUint a = BigInt::pow(3, 500);
  const BigUint expected = a;
  BigUint b = std::move(a);
  EXPECT_EQ(b, expected);
  // The moved-from value is zero rather than unspecified, so it can still be read.
  EXPECT_TRUE(a.is_zero());  // NOLINT(bugprone-use-after-move): moved-from state is specified
  b.wipe();
  EXPECT_TRUE(b.is_zero());
}

TEST(BigInt, ToU64OnlyForValuesThatFit) {
  // UINT64_MAX is the largest that fits; 2^64 is one past it, and a negative value is refused.
  EXPECT_EQ(BigUint(UINT64_MAX).to_u64(), UINT64_MAX);
  EXPECT_FALSE(BigInt::pow(2, 64).to_u64().has_value());
  EXPECT_FALSE(BigInt::from_i64(-1).to_u64().has_value());
}

TEST(BigInt, WithCapacityIsZeroWithRoomForTheBits) {
  const struct {
    std::size_t bits;
    int limbs;
    const char* why;
  } kCases[] = {
      {1, 1, "one bit"},
      {64, 1, "one full limb"},
      {65, 2, "one bit into a second limb"},
      {5120, 80, "the full modulus of the 128-bit level"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    BigUint value = BigUint::with_capacity(c.bits);
    EXPECT_TRUE(value.is_zero());
    // _mp_alloc counts limbs: 5120 bits / 64 = 80.
    EXPECT_GE(value.get()->_mp_alloc, c.limbs);
    const mp_limb_t* const storage = value.get()->_mp_d;
    mpz_setbit(value.get(), c.bits - 1);
    // An unchanged pointer shows that setting the top bit did not reallocate.
    EXPECT_EQ(value.get()->_mp_d, storage);  // a value of that many bits fits without reallocation
    EXPECT_EQ(value.bit_length(), c.bits);
  }
}

}  // namespace
}  // namespace talix
