/*
 * Encryption and decryption tests over one secret context that is built once for the suite. With h
 * = p1 / 2, integers in [-(h + 1), h - 1] must decrypt unchanged, and h is accepted but wraps to
 * -(h + 1). Sums and relinearised products of random integers decrypt to the centred residue
 * modulo p1. Doubles come back rounded to their precision, and values past the range are refused.
 * A ciphertext carries its own level. The fast decryption through first_residue_key must agree
 * with the general decrypt-then-decode path in contexts read back from JSON or altered there.
 * partial_decrypt returns its input and logs one warning.
 */
#include "api/ziruv/encryption.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "api/ziruv/context_form.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/float.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/signed.hpp"
#include "recording_sink.hpp"

namespace talix::api::ziruv {
namespace {

class ApiEncryption : public ::testing::Test {
 protected:
  // Built once per suite because making a context is costly; if the ASSERT fails it returns early
  // and context_ stays null.
  static void SetUpTestSuite() {
    auto made = new_with_bits(SecurityLevel::Bits128);
    ASSERT_TRUE(made.has_value());
    context_ = new SecretContext(std::move(*made));
  }
  static void TearDownTestSuite() {
    delete context_;
    context_ = nullptr;
  }
  // Dereferences without a check, so every test depends on SetUpTestSuite having succeeded.
  static const SecretContext& context() { return *context_; }
  // p1 is odd, so p1 = 2h + 1. With p1 = 7, for example, h = 3: residues 0 to 2 read as themselves
  // and 3 to 6 as -4 to -1.
  static BigInt half_p1() { return context_->crt_basis->primes[0] / BigUint(2); }

 private:
  static SecretContext* context_;
};
SecretContext* ApiEncryption::context_ = nullptr;

TEST_F(ApiEncryption, IntegersComeBackUnchangedAcrossTheirRange) {
  const BigInt h = half_p1();
  const struct {
    BigInt value;
    const char* why;
  } kCases[] = {
      {BigInt(0), "zero"},
      {BigInt::from_i64(-5), "small negative"},
      {BigInt::pow(2, 64) + BigInt(1), "beyond 64 bits"},
      {h - BigInt(1), "largest that comes back"},
      {BigInt(0) - h - BigInt(1), "smallest that comes back"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto ct = encrypt(context(), c.value);
    ASSERT_TRUE(ct.has_value()) << display(ct.error());
    // Integer ciphertexts carry no level; only float encryptions set one.
    EXPECT_FALSE(ct->lv.has_value());
    const auto back = decrypt_bigint(context(), *ct);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.value);
  }
}

// Uniform integers in [-(h + 1), h - 1], the whole range that comes back unchanged.
std::vector<BigInt> random_integers_in_range(const BigInt& h, int count) {
  // A fixed seed keeps the 200 values the same on every run.
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 20261212);
  // mpz_urandomm draws from [0, 2h + 1), and subtracting h + 1 moves that onto [-(h + 1), h - 1].
  const BigInt width = h + h + BigInt(1);
  std::vector<BigInt> values;
  for (int i = 0; i < count; ++i) {
    BigInt offset;
    mpz_urandomm(offset.get(), state, width.get());
    values.push_back(offset - h - BigInt(1));
  }
  gmp_randclear(state);
  return values;
}

TEST_F(ApiEncryption, RandomIntegersRoundTripAndAddAndMultiplyExactly) {
  const BigInt h = half_p1();
  const BigInt p1 = context().crt_basis->primes[0];
  const std::vector<BigInt> values = random_integers_in_range(h, 200);
  // Pairs each value with the next one, which gives 199 pairs.
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    const BigInt& a = values[i];
    const BigInt& b = values[i + 1];
    SCOPED_TRACE(a.to_decimal());
    const auto ca = encrypt(context(), a);
    const auto cb = encrypt(context(), b);
    ASSERT_TRUE(ca && cb);
    EXPECT_EQ(*decrypt_bigint(context(), *ca), a);
    // Results are centred residues modulo p1: the plain result reduced into [-(h + 1), h - 1].
    const auto centred = [&](const BigInt& x) {
      // A remainder of h or more is moved down by p1: with p1 = 7 and h = 3, a remainder of 5
      // becomes -2.
      BigInt r = x % p1;
      return r >= h ? r - p1 : r;
    };
    // Calls the scheme's evaluator directly with the context's parameters and relinearisation key.
    const auto sum = lwe::evaluator::sum(context().parameters, *ca, *cb);
    ASSERT_TRUE(sum.has_value());
    EXPECT_EQ(*decrypt_bigint(context(), *sum), centred(a + b));
    const auto product = lwe::evaluator::mul_relin(context().parameters, context().relin_key, *ca, *cb);
    ASSERT_TRUE(product.has_value());
    EXPECT_EQ(*decrypt_bigint(context(), *product), centred(a * b));
  }
}

TEST_F(ApiEncryption, RandomDoublesRoundTripAtTheirPrecision) {
  // Fixed seed, so the same 300 values are drawn every run.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> magnitude(-1e6, 1e6);
  for (int i = 0; i < 300; ++i) {
    const double x = magnitude(random);
    SCOPED_TRACE(x);
    const auto ct = encrypt(context(), x);
    ASSERT_TRUE(ct.has_value());
    // Precision 2: the decimal x * 100 rounded half away from zero, read back with two digits.
    const double expected = std::round(std::abs(x) * 100.0) / 100.0 * (x < 0 ? -1.0 : 1.0);
    EXPECT_EQ(*decrypt_double(context(), *ct), expected == 0.0 ? 0.0 : expected);
  }
}

TEST_F(ApiEncryption, IntegersOutsideTheEncodableRangeAreRefused) {
  const BigInt h = half_p1();
  // One past each end of the encodable range [-(h + 1), h], and a value far beyond both.
  for (const BigInt& value : {h + BigInt(1), BigInt(0) - h - BigInt(2), BigInt(0) - BigInt::pow(2, 4000)}) {
    const auto ct = encrypt(context(), value);
    ASSERT_FALSE(ct.has_value());
    EXPECT_EQ(display(ct.error()), "encoding error: OutOfRange");
  }
  // The top of the range is accepted, and wraps to the negative side on decryption.
  const auto top = encrypt(context(), h);
  ASSERT_TRUE(top.has_value());
  // h wraps: h - p1 = h - (2h + 1) = -(h + 1).
  EXPECT_EQ(*decrypt_bigint(context(), *top), h - context().crt_basis->primes[0]);
}

TEST_F(ApiEncryption, TheLevelTravelsWithTheCiphertext) {
  // Works on a clone, so that changing the precision leaves the shared suite context alone.
  SecretContext copy = *try_clone(context());
  const auto ct = encrypt(copy, 1.5);
  ASSERT_TRUE(ct.has_value());
  EXPECT_EQ(ct->lv, std::optional<std::uint64_t>(2));
  // Raised after encrypting; decryption follows the ciphertext's level 2, not the context's 4.
  copy.parameters.floating_point_precision = 4;
  EXPECT_EQ(*decrypt_double(copy, *ct), 1.5);
  // The integer reading is the scaled value: 1.5 * 10^2 = 150.
  EXPECT_EQ(*decrypt_bigint(copy, *ct), BigInt(150));
  EXPECT_EQ(*decrypt_double(copy, *encrypt(copy, 1.5)), 1.5);
  // A new encryption takes the precision now in force.
  EXPECT_EQ(encrypt(copy, 1.5)->lv, std::optional<std::uint64_t>(4));
  EXPECT_EQ(*decrypt_double(copy, *encrypt(copy, BigInt::from_i64(-7))), -7.0);
}

// The decryptions as they are without the first-residue key: the scheme's general decryption, then
// the decoding.
BigInt general_bigint(const SecretContext& context, const sg::Ciphertext& ct) {
  // Decrypts with the full secret key, without first_residue_key, and then decodes through the
  // engine.
  auto plaintext = lwe::decrypt(context.parameters, context.encryption_key.secret_key.s, ct);
  EXPECT_TRUE(plaintext.has_value());
  return lwe::encoding::decode(*plaintext, *context.crt_engine)->values[0];
}

double general_double(const SecretContext& context, const sg::Ciphertext& ct) {
  auto plaintext = lwe::decrypt(context.parameters, context.encryption_key.secret_key.s, ct);
  EXPECT_TRUE(plaintext.has_value());
  // Decodes at the context's precision, in decimal radix.
  const lwe::encoding::FloatCodingContext coding{*context.crt_engine, context.parameters.floating_point_precision,
                                                 kDecimalRadix};
  return *lwe::encoding::decode(*plaintext, coding);
}

// json with its first occurrence of from replaced by to.
std::string replaced(std::string json, std::string_view from, std::string_view to) {
  // Records a failure when from is absent; the replace that follows would then be given npos.
  const auto at = json.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return json.replace(at, from.size(), to);
}

TEST_F(ApiEncryption, DecryptionAgreesWithTheGeneralPathInEveryContext) {
  const std::string json(forms::view_of(context_to_json(context())));
  // q's least significant digit plus one: q stays odd-sized and p1 no longer divides it.
  const std::size_t q_at = json.find(R"("q":[)") + 5;
  const std::string q_digit = json.substr(q_at, json.find(',', q_at) - q_at);
  // Keeps digit + 1 within a single 32-bit digit, so no carry spills into the next digit.
  ASSERT_LT(std::stoull(q_digit), UINT32_MAX);
  // q is p1 * p2 * shadow, so q + 1 leaves remainder 1 modulo p1, and p1 no longer divides it.
  const std::string q_plus_one = std::to_string(std::stoull(q_digit) + 1);
  auto clone = try_clone(context());
  ASSERT_TRUE(clone.has_value());
  const struct {
    std::expected<SecretContext, forms::JsonError> context;
    bool fast;
    const char* why;
  } kContexts[] = {
      {secret_context_from_json(json), true, "read back"},
      {std::move(*clone), true, "a clone"},
      {secret_context_from_json(replaced(json, R"("d":[1],)", R"("d":[2],)")), false, "delta 2"},
      {secret_context_from_json(replaced(json, R"("q":[)" + q_digit, R"("q":[)" + q_plus_one)), false,
       "a modulus that p1 does not divide"},
  };
  const BigInt h = half_p1();
  // 2^5200 + 12345 is larger than the full modulus, so these ciphertexts hold components that
  // encryption never produces.
  const BigUint big = BigUint::pow(2, 5200) + BigUint(12345);
  EXPECT_TRUE(context().first_residue_key.has_value());
  for (const auto& c : kContexts) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(c.context.has_value()) << c.context.error().message;
    const SecretContext& ctx = *c.context;
    EXPECT_EQ(ctx.first_residue_key.has_value(), c.fast);
    std::vector<sg::Ciphertext> cts;
    // Zero, -1 and both ends of the range that comes back unchanged.
    for (const BigInt& value : {BigInt(0), BigInt::from_i64(-1), h - BigInt(1), BigInt(0) - h - BigInt(1)}) {
      cts.push_back(*encrypt(ctx, value));
    }
    cts.push_back(*encrypt(ctx, 3.25));
    cts.push_back(*encrypt(ctx, -2.5));
    // -0.0 checks that both paths give the same sign for a zero.
    cts.push_back(*encrypt(ctx, -0.0));
    // Hand-built ciphertexts at degrees 1 and 0, with and without a level, to compare the two
    // paths on unreduced input.
    cts.push_back(sg::Ciphertext{sg::Degree{1}, {big, big * big}, 2});
    cts.push_back(sg::Ciphertext{sg::Degree{0}, {big, BigUint(0)}, std::nullopt});
    for (const sg::Ciphertext& ct : cts) {
      EXPECT_EQ(*decrypt_bigint(ctx, ct), general_bigint(ctx, ct));
      const double value = *decrypt_double(ctx, ct);
      const double general = general_double(ctx, ct);
      // == alone treats -0.0 and 0.0 as equal, so the sign bits are compared as well.
      EXPECT_TRUE(value == general && std::signbit(value) == std::signbit(general)) << value << " " << general;
    }
  }
}

TEST_F(ApiEncryption, PartialDecryptReturnsACopyAndWarnsOnce) {
  const sg::Ciphertext ct = *encrypt(context(), 2.25);
  // Created before the call, so that the warning is captured; exactly one record is expected.
  const log::RecordingSink sink;
  const sg::Ciphertext copy = partial_decrypt(context(), ct);
  EXPECT_EQ(copy, ct);
  const std::vector<log::Record> expected{
      {log::Level::Warning, "talix::api::ziruv", "partial decryption is unsupported for now, returning same ciphertext"}};
  EXPECT_EQ(sink.records, expected);
}

}  // namespace
}  // namespace talix::api::ziruv
