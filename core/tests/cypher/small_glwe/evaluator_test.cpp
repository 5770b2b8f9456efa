/*
 * Exercises sum_inplace, sub_inplace and their into forms on small-GLWE ciphertexts over the
 * modulus 101, where every reduction is easy to check by hand. Each test copies its const operands
 * before calling, since the in-place forms write the left operand. Degree-zero ciphertexts combine
 * only their bodies, and the left level survives. Degree errors come back as values while a zero
 * modulus throws InternalFault, and in every failure the written operand keeps its old contents.
 * The into forms are held to the in-place result on a copy, whether the output is separate from
 * the operands or is one of them.
 */
#include "cypher/small_glwe/evaluator.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "fault/fault.hpp"
#include "small_ciphertext.hpp"

namespace talix::cypher::small_glwe {
namespace {


// A small modulus keeps wrap-around visible: 100 + 5 = 105 reduces to 4.
const BigUint kModulus(101);

// Worked rows: the reduced sum gives 100 + 5 = 105 → 4 and 90 + 20 = 110 → 9. The borrowing
// difference gives 20 + 101 − 50 = 71 and 10 + 101 − 60 = 51. In degree zero the second component,
// 20 or 10, is the left one left untouched.
TEST(SumAndSubInplace, CombineBodyAndMaskModuloQ) {
  using Operation = decltype(&sum_inplace);
  const struct {
    Operation operation;
    Ciphertext lhs;
    Ciphertext rhs;
    Ciphertext expected;
    const char* why;
  } kCases[] = {
      {sum_inplace, ciphertext(1, 10, 20, 2), ciphertext(1, 30, 40, 5), ciphertext(1, 40, 60, 2),
       "plain sums; the left level is kept"},
      {sum_inplace, ciphertext(1, 100, 90), ciphertext(1, 5, 20), ciphertext(1, 4, 9), "sums are reduced"},
      {sum_inplace, ciphertext(0, 10, 20), ciphertext(0, 30, 40), ciphertext(0, 40, 20),
       "degree zero adds only the bodies"},
      {sub_inplace, ciphertext(1, 50, 60, 3), ciphertext(1, 20, 10), ciphertext(1, 30, 50, 3), "plain differences"},
      {sub_inplace, ciphertext(1, 20, 10), ciphertext(1, 50, 60), ciphertext(1, 71, 51),
       "a smaller left element gives lhs + q - rhs"},
      {sub_inplace, ciphertext(0, 20, 10), ciphertext(0, 50, 60), ciphertext(0, 71, 10),
       "degree zero subtracts only the bodies"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    // The operation writes its left argument, so it works on a copy of the const case.
    Ciphertext lhs = c.lhs;
    ASSERT_TRUE(c.operation(lhs, c.rhs, kModulus).has_value());
    EXPECT_EQ(lhs, c.expected);
  }
}

// The same object is passed as both operands, so the right one is read while it is being
// overwritten. Every component must still come out zero, and the level 2 is kept.
TEST(SubInplace, CiphertextMinusItselfIsZero) {
  Ciphertext x = ciphertext(1, 57, 88, 2);
  ASSERT_TRUE(sub_inplace(x, x, kModulus).has_value());
  EXPECT_EQ(x, ciphertext(1, 0, 0, 2));
}

// Aliased sum: 57 + 57 = 114 → 13 and 88 + 88 = 176 → 75 modulo 101.
TEST(SumInplace, AddsACiphertextToItself) {
  Ciphertext x = ciphertext(1, 57, 88);
  ASSERT_TRUE(sum_inplace(x, x, kModulus).has_value());
  EXPECT_EQ(x, ciphertext(1, 13, 75));
}

using Operation = std::expected<void, GlweEvaluatorError> (*)(Ciphertext&, const Ciphertext&, const BigUint&);

// DegreeMismatch is reported when both degrees are otherwise acceptable but differ.
// CipherDegreeMismatch is reported when either degree is one the cases call forged, even if the
// two agree. The 0-against-3 row shows the order: a plain comparison would give DegreeMismatch, so
// the degree limit must be checked first.
TEST(GlweEvaluator, DegreeErrorsLeaveTheLeftOperandUnchanged) {
  const struct {
    std::uint64_t lhs_degree, rhs_degree;
    const char* expected;
    const char* why;
  } kCases[] = {
      {1, 0, "DegreeMismatch", "degree one against degree zero"},
      {0, 1, "DegreeMismatch", "degree zero against degree one"},
      {2, 1, "CipherDegreeMismatch", "forged left degree"},
      {1, 2, "CipherDegreeMismatch", "forged right degree"},
      {2, 2, "CipherDegreeMismatch", "equal but forged degrees"},
      {0, 3, "CipherDegreeMismatch", "the degree limit is checked before the comparison"},
  };
  const struct {
    Operation operation;
    const char* name;
  } kOperations[] = {{&sum_inplace, "sum_inplace"}, {&sub_inplace, "sub_inplace"}};
  // Every case runs through both operations, twelve runs in all.
  for (const auto& op : kOperations) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(op.name) + ": " + c.why);
      Ciphertext lhs = ciphertext(c.lhs_degree, 10, 20, 1);
      // A snapshot of the left operand shows that a rejected call writes nothing, not even part of
      // the result.
      const Ciphertext before = lhs;
      const auto result = op.operation(lhs, ciphertext(c.rhs_degree, 30, 40, 1), kModulus);
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(error::debug(result.error()), c.expected);
      EXPECT_EQ(lhs, before);
    }
  }
}

// A default BigUint serves as the zero modulus. The operations throw InternalFault instead of
// returning an error, and the left operand stays as it was.
TEST(GlweEvaluator, ZeroModulusIsAFaultWithTheLeftOperandUnchanged) {
  for (const Operation operation : {Operation{&sum_inplace}, Operation{&sub_inplace}}) {
    Ciphertext lhs = ciphertext(1, 10, 20);
    EXPECT_THROW((void)operation(lhs, ciphertext(1, 10, 40), BigUint()), InternalFault);
    EXPECT_EQ(lhs, ciphertext(1, 10, 20));
  }
}

using IntoOperation = std::expected<void, GlweEvaluatorError> (*)(Ciphertext&, const Ciphertext&, const Ciphertext&,
                                                                   const BigUint&);

// The expected value comes from the in-place form on a copy of lhs. The into form must then give
// it in three layouts: out separate from both operands, out being lhs, and out being rhs, which is
// still read after writing starts.
TEST(SumAndSubInto, GiveWhatTheInplaceFormsMakeOfACopyWhereverOutIs) {
  const struct {
    IntoOperation into;
    Operation inplace;
    Ciphertext lhs;
    Ciphertext rhs;
    const char* why;
  } kCases[] = {
      {&sum_into, &sum_inplace, ciphertext(1, 100, 90, 2), ciphertext(1, 5, 20), "reduced sum, left level"},
      {&sum_into, &sum_inplace, ciphertext(0, 10, 20), ciphertext(0, 30, 40, 4), "degree zero keeps the left mask"},
      {&sub_into, &sub_inplace, ciphertext(1, 20, 10), ciphertext(1, 50, 60, 3), "difference through q"},
      {&sub_into, &sub_inplace, ciphertext(0, 20, 10, 1), ciphertext(0, 50, 60), "degree zero keeps the left mask"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    Ciphertext expected = c.lhs;
    ASSERT_TRUE(c.inplace(expected, c.rhs, kModulus).has_value());

    // These filler values, level 9 included, match neither operand, so any leftover from out's old
    // contents would show.
    Ciphertext out = ciphertext(1, 77, 66, 9);
    ASSERT_TRUE(c.into(out, c.lhs, c.rhs, kModulus).has_value());
    EXPECT_EQ(out, expected) << "out apart from both operands";
    Ciphertext lhs = c.lhs;
    ASSERT_TRUE(c.into(lhs, lhs, c.rhs, kModulus).has_value());
    EXPECT_EQ(lhs, expected) << "out is the left operand";
    Ciphertext rhs = c.rhs;
    ASSERT_TRUE(c.into(rhs, c.lhs, rhs, kModulus).has_value());
    EXPECT_EQ(rhs, expected) << "out is the right operand";
  }
}

// Both failure kinds, the returned DegreeMismatch and the thrown fault for a zero modulus, must
// leave out's earlier contents in place.
TEST(SumAndSubInto, ErrorsLeaveOutUnchanged) {
  for (const IntoOperation into : {IntoOperation{&sum_into}, IntoOperation{&sub_into}}) {
    Ciphertext out = ciphertext(1, 77, 66, 9);
    const Ciphertext before = out;
    const auto mismatch = into(out, ciphertext(1, 10, 20), ciphertext(0, 30, 40), kModulus);
    ASSERT_FALSE(mismatch.has_value());
    EXPECT_EQ(error::debug(mismatch.error()), "DegreeMismatch");
    EXPECT_EQ(out, before);
    EXPECT_THROW((void)into(out, ciphertext(1, 10, 20), ciphertext(1, 10, 40), BigUint()), InternalFault);
    EXPECT_EQ(out, before);
  }
}

// A Flag renders as its name alone. A Wrapped error renders as its own name with the inner error's
// text in parentheses.
TEST(GlweEvaluatorError, RendersEveryVariant) {
  const struct {
    GlweEvaluatorError error;
    const char* expected;
  } kCases[] = {
      {error::Flag<"DegreeMismatch">{}, "DegreeMismatch"},
      {error::Flag<"CipherDegreeMismatch">{}, "CipherDegreeMismatch"},
      {error::Flag<"RelinKeyDegreeMismatch">{}, "RelinKeyDegreeMismatch"},
      {error::Wrapped<"CiphertextCreation", CiphertextCreationError>{error::Flag<"DegreeMismatch">{}},
       "CiphertextCreation(DegreeMismatch)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(error::debug(c.error), c.expected);
  }
}

}  // namespace
}  // namespace talix::cypher::small_glwe
