/*
 * Tests for sum, sub, mul and div_by_scalar through both a secret and a public context. One secret
 * context and a public context made from its clone serve the whole suite. apply picks an operation
 * for either kind of context, so one table of cases checks the value, the level and the degree
 * through both. Further tests check that evaluator refusals come back wrapped with their text.
 * They also check that division reads the public-keys record rather than the public context's
 * encryption key, changing the shared public context and restoring it afterwards.
 */
#include "api/ziruv/evaluation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "api/ziruv/encryption.hpp"

namespace talix::api::ziruv {
namespace {

// One secret context and the public context made from it, for the whole suite: making them costs
// milliseconds. The public one has its own parameters and generator, the same keys and modulus.
class ApiEvaluation : public ::testing::Test {
 protected:
  // to_public consumes its argument, so it is given a clone and the secret context keeps the
  // original.
  static void SetUpTestSuite() {
    auto made = new_with_bits(SecurityLevel::Bits128);
    ASSERT_TRUE(made.has_value());
    auto clone = try_clone(*made);
    ASSERT_TRUE(clone.has_value());
    auto public_context = to_public(std::move(*clone));
    ASSERT_TRUE(public_context.has_value());
    secret_ = new SecretContext(std::move(*made));
    public_ = new PublicContext(std::move(*public_context));
  }
  static void TearDownTestSuite() {
    delete secret_;
    delete public_;
  }
  static const SecretContext& secret() { return *secret_; }
  // Non-const, so the division test can change the public context's keys temporarily.
  static PublicContext& public_context() { return *public_; }

  // A ciphertext of x: an integer one when x is whole and `integer`, else at the precision 2.
  static sg::Ciphertext encrypted(double x, bool integer) {
    // The cast truncates, so integer is only meant for whole x.
    auto ct = integer ? encrypt(secret(), BigInt::from_i64(static_cast<std::int64_t>(x))) : encrypt(secret(), x);
    EXPECT_TRUE(ct.has_value());
    return std::move(*ct);
  }

  // Decrypts with the secret context for either kind of result, because both contexts share the
  // same keys.
  static double decrypted(const std::expected<sg::Ciphertext, EvaluationError>& ct) {
    EXPECT_TRUE(ct.has_value()) << display(ct.error());
    auto value = decrypt_double(secret(), *ct);
    EXPECT_TRUE(value.has_value());
    return *value;
  }

 private:
  static SecretContext* secret_;
  static PublicContext* public_;
};
SecretContext* ApiEvaluation::secret_ = nullptr;
PublicContext* ApiEvaluation::public_ = nullptr;

// The operation through either kind of context, so that one table serves both.
enum class Operation { Sum, Sub, Mul, Div };

// Templated on the context's marker, so the same call works for a secret and a public context.
template <class Marker>
std::expected<sg::Ciphertext, EvaluationError> apply(Operation operation, const Context<Marker>& context,
                                                     const sg::Ciphertext& c1, const sg::Ciphertext& c2,
                                                     double scalar) {
  switch (operation) {
    case Operation::Sum:
      return sum(context, c1, c2);
    case Operation::Sub:
      return sub(context, c1, c2);
    case Operation::Mul:
      return mul(context, c1, c2);
    case Operation::Div:
      return div_by_scalar(context, c1, scalar);
  }
  // Reached only for a value outside the four enumerators; it gives a default error.
  return std::unexpected(EvaluationError{});
}

TEST_F(ApiEvaluation, EachOperationComputesThePlainResultThroughBothKindsOfContext) {
  const struct {
    Operation operation;
    double a;
    bool a_integer;
    double b;  // the second operand, or the divisor
    double expected;
    std::optional<std::uint64_t> level;
    const char* why;
  } kCases[] = {
      {Operation::Sum, 40, true, 2, 42, std::nullopt, "two integers give an exact sum"},
      {Operation::Sum, 3, true, 1.25, 4.25, 2, "an integer meets a float at its level"},
      {Operation::Sub, 1.5, false, 4, -2.5, 2, "the operand order is kept"},
      {Operation::Mul, -6, true, 7, -42, std::nullopt, "relinearised product of two integers"},
      {Operation::Mul, 1.5, false, 2.5, 3.75, 4, "the levels of a product add up"},
      {Operation::Div, 3, true, 4.0, 0.75, 8, "the reciprocal carries 2 * max(2, 3) digits and e1's 2"},
      {Operation::Div, 1.5, false, -0.5, -3.0, 10, "a negative divisor multiplies by em1 too"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const sg::Ciphertext c1 = encrypted(c.a, c.a_integer);
    // The divisor or second operand is an integer ciphertext only when both operands are whole and
    // the first is an integer: 3 with 1.25 pairs an integer with a level-2 float.
    const sg::Ciphertext c2 = encrypted(c.b, c.a_integer && c.b == std::floor(c.b));
    for (const auto& result :
         {apply(c.operation, secret(), c1, c2, c.b), apply(c.operation, public_context(), c1, c2, c.b)}) {
      ASSERT_TRUE(result.has_value()) << display(result.error());
      EXPECT_NEAR(decrypted(result), c.expected, 1e-9);
      // Levels add: 2 + 2 = 4 for a product. Division by a scalar reaches 8 from an integer and 10
      // from a level-2 float.
      EXPECT_EQ(result->lv, c.level);
      // Every result, including products, comes back at degree 1 after relinearisation.
      EXPECT_EQ(result->dg.value, 1u);
    }
  }
}

TEST_F(ApiEvaluation, TheEvaluatorsRefusalsComeWrappedWithTheirText) {
  const sg::Ciphertext one = encrypted(1, true);
  sg::Ciphertext deep = encrypted(1.5, false);
  // The largest level, so adding any other level overflows 64 bits.
  deep.lv = std::numeric_limits<std::uint64_t>::max();
  sg::Ciphertext other_degree = one;
  // Degree 0 against degree 1 makes the operands mismatch.
  other_degree.dg.value = 0;
  const struct {
    std::expected<sg::Ciphertext, EvaluationError> result;
    const char* text;
    const char* why;
  } kCases[] = {
      {div_by_scalar(secret(), one, 0.0), "evaluation error: DivisionByZero", "a zero divisor"},
      {mul(public_context(), deep, deep), "evaluation error: LevelOverflow", "levels whose sum exceeds 64 bits"},
      {sum(secret(), one, other_degree), "evaluation error: Arithmetic(DegreeMismatch)", "operands of two degrees"},
      {sub(public_context(), other_degree, one), "evaluation error: Arithmetic(DegreeMismatch)", "the same for sub"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    ASSERT_FALSE(c.result.has_value());
    EXPECT_EQ(display(c.result.error()), c.text);
  }
}

// A public context's encryption key is a public-keys record too; division must read the other one.
TEST_F(ApiEvaluation, DivisionReadsThePublicKeysRecordNotTheEncryptionKey) {
  const sg::Ciphertext three = encrypted(3, true);
  PublicContext& context = public_context();
  const lwe::PublicKeys kept = context.encryption_key;
  // Makes the encryption key unusable for division; the quotient must still come out right.
  context.encryption_key.e1.lv = std::numeric_limits<std::uint64_t>::max();
  EXPECT_NEAR(decrypted(div_by_scalar(context, three, 4.0)), 0.75, 1e-9);
  context.encryption_key = kept;

  const lwe::PublicKeys public_keys = context.public_keys;
  context.public_keys.e1.lv = std::numeric_limits<std::uint64_t>::max();
  const auto refused = div_by_scalar(context, three, 4.0);
  // Restored before the ASSERT, which would otherwise return early and leave the shared context
  // altered.
  context.public_keys = public_keys;
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(display(refused.error()), "evaluation error: LevelOverflow");
}

}  // namespace
}  // namespace talix::api::ziruv
