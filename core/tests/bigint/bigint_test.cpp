#include "bigint/bigint.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fault/fault.hpp"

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
    EXPECT_EQ(c.value.digit32_count(), c.digits.size());
    EXPECT_EQ(BigUint::from_digits32(c.digits), c.value);
  }
}

TEST(BigInt, FromDigitsDropsZeroDigitsAtTheTop) {
  const std::vector<std::uint32_t> digits{5, 0, 0};
  EXPECT_EQ(BigUint::from_digits32(digits), BigUint(5));
  const std::vector<std::uint32_t> zero{0};
  EXPECT_TRUE(BigUint::from_digits32(zero).is_zero());
}

TEST(BigInt, DecimalRoundTripKeepsTheSign) {
  const auto parsed = BigInt::from_decimal("-123456789012345678901234567890");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->is_negative());
  EXPECT_EQ(parsed->to_decimal(), "-123456789012345678901234567890");
  EXPECT_FALSE(BigInt::from_decimal("").has_value());
  EXPECT_FALSE(BigInt::from_decimal("12a").has_value());
  EXPECT_FALSE(BigInt::from_decimal("-").has_value());
}

TEST(BigInt, MoveLeavesTheSourceZeroAndWipeClears) {
  BigUint a = BigInt::pow(3, 500);
  const BigUint expected = a;
  BigUint b = std::move(a);
  EXPECT_EQ(b, expected);
  EXPECT_TRUE(a.is_zero());  // NOLINT(bugprone-use-after-move): moved-from state is specified
  b.wipe();
  EXPECT_TRUE(b.is_zero());
}

TEST(BigInt, DivisionByZeroIsAFaultBeforeReachingGmp) {
  EXPECT_NO_THROW(require_non_zero(BigInt::from_i64(-1)));
  EXPECT_THROW((void)(BigInt(7) / BigInt()), InternalFault);
  EXPECT_THROW((void)(BigInt(7) % BigInt()), InternalFault);
  try {
    require_non_zero(BigInt());
    ADD_FAILURE() << "a zero divisor passed";
  } catch (const InternalFault& fault) {
    EXPECT_STREQ(fault.what(), "attempt to divide by zero");
  }
}

TEST(BigInt, NegativeValuesAreRefusedWhereTheSignWouldBeLost) {
  EXPECT_THROW(require_non_negative(BigInt::from_i64(-1)), InternalFault);
  EXPECT_NO_THROW(require_non_negative(BigInt()));
  EXPECT_NO_THROW(require_non_negative(BigInt::pow(2, 64)));
}

}  // namespace
}  // namespace talix
