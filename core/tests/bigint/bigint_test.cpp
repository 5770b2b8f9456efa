/*
 * Tests for the GMP-backed BigUint and BigInt. They cover 32-bit digits with the least significant
 * first and no zero digits at the top, and decimal parsing with its sign. They check that a move
 * leaves the source at zero and that wipe clears a value. Division by zero and negative values
 * where the sign would be lost are faults raised before GMP is reached. GMP's free hook is swapped
 * to check that a destroyed value's limbs are zero when released. with_capacity must reserve
 * enough limbs for the given bits.
 */
#include "bigint/bigint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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
  // Rejects an empty string, a non-digit and a lone minus sign.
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
  // The (void) cast discards the quotient; the operator itself must throw before GMP divides.
  EXPECT_THROW((void)(BigInt(7) / BigInt()), InternalFault);
  EXPECT_THROW((void)(BigInt(7) % BigInt()), InternalFault);
  // try/catch instead of EXPECT_THROW, so that the fault's message can be checked.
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

// Watches the blocks GMP releases: how many, and whether every byte of each was zero by then. GMP
// is left in the hands of its original functions, which do the actual releasing.
struct ReleaseWatch {
  // Static members, because GMP takes a plain function pointer, which cannot carry captured state.
  static inline void (*original_free)(void*, std::size_t) = nullptr;
  static inline int released = 0;
  static inline int released_with_data = 0;

  static void free_and_record(void* block, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    ++released;
    // A block counts as holding data if any of its bytes is non-zero.
    if (std::any_of(bytes, bytes + size, [](std::uint8_t b) { return b != 0; })) ++released_with_data;
    original_free(block, size);
  }
};

TEST(BigInt, DestructionZeroesTheLimbsBeforeGmpReleasesThem) {
  void* (*original_alloc)(std::size_t) = nullptr;
  void* (*original_realloc)(void*, std::size_t, std::size_t) = nullptr;
  // Saves GMP's current functions, both to call the original free and to restore all of them
  // afterwards.
  mp_get_memory_functions(&original_alloc, &original_realloc, &ReleaseWatch::original_free);
  const BigUint all_ones = BigInt::pow(2, 4096) - BigUint(1);
  {
    // Copied before the hook is installed; only its destruction at the end of the scope falls
    // under the hook.
    const BigUint secret = all_ones;  // 64 limbs, every bit set
    ReleaseWatch::released = 0;
    ReleaseWatch::released_with_data = 0;
    // Installed last in the scope, so the one release counted is secret's; all_ones lives on until
    // after the hooks are restored.
    mp_set_memory_functions(original_alloc, original_realloc, ReleaseWatch::free_and_record);
  }
  // Restored before the checks, so a failing EXPECT cannot leave the hook in place.
  mp_set_memory_functions(original_alloc, original_realloc, ReleaseWatch::original_free);
  EXPECT_EQ(ReleaseWatch::released, 1);
  EXPECT_EQ(ReleaseWatch::released_with_data, 0);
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
    EXPECT_GE(value.get()->_mp_alloc, c.limbs);
    const mp_limb_t* const storage = value.get()->_mp_d;
    // Setting bit bits - 1 makes a value exactly bits wide.
    mpz_setbit(value.get(), c.bits - 1);
    EXPECT_EQ(value.get()->_mp_d, storage);  // a value of that many bits fits without reallocation
    EXPECT_EQ(value.bit_length(), c.bits);
  }
}

}  // namespace
}  // namespace talix
