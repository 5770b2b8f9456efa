#include "cypher/small_glwe/crt_1d_lwe/cypher.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "scheme_fixture.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {
namespace {

using namespace scheme_fixture;

constexpr std::string_view kCypherTarget = "talix::cypher::small_glwe::crt_1d_lwe::cypher";

SecretKey seeded_secret(const Parameters& parameters) {
  auto secret = secret_key_from_parameters(parameters);
  EXPECT_TRUE(secret.has_value());
  return std::move(*secret);
}

// b - a*s0 mod q, computed with plain integer arithmetic.
BigUint phase(const Ciphertext& ct, const SecretKey& secret, const BigUint& q) {
  return ((ct.bm[0] + q) - (ct.bm[1] * secret.s[0]) % q) % q;
}

TEST(CrtLweCypher, DecryptionReturnsTheEncryptedResidueWithItsLevel) {
  const Parameters parameters = seeded_parameters();
  const SecretKey secret = seeded_secret(parameters);
  const BigUint& q = parameters.modulus;
  const struct {
    BigUint m0;
    std::optional<std::uint64_t> lv;
    const char* why;
  } kCases[] = {
      {BigUint(0), std::nullopt, "zero, integer"},
      {BigUint(325), 2, "a float residue at level 2"},
      {p1() - BigUint(1), std::nullopt, "minus one modulo p1"},
      {q - BigUint(1), 0, "the largest residue, level 0"},
      {BigUint(42), kMaxLevel, "the largest level is carried unchanged"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const Ciphertext ct = encrypt_plaintext(parameters, secret, Plaintext{c.lv, {c.m0, BigUint(7)}});
    EXPECT_EQ(ct.lv, c.lv);
    const auto plaintext = decrypt(parameters, secret.s, ct);
    ASSERT_TRUE(plaintext.has_value());
    // The second residue is never encrypted.
    EXPECT_EQ(*plaintext, (Plaintext{c.lv, {c.m0, BigUint(0)}}));
  }
}

TEST(CrtLweCypher, EncryptionIsAFreshLweSampleOfTheMessage) {
  const Parameters parameters = seeded_parameters();
  const SecretKey secret = seeded_secret(parameters);
  const BigUint& q = parameters.modulus;
  const Plaintext plaintext{2, {BigUint(125), BigUint(0)}};
  const Ciphertext first = encrypt_plaintext(parameters, secret, plaintext);
  const Ciphertext second = encrypt_plaintext(parameters, secret, plaintext);
  for (const Ciphertext* ct : {&first, &second}) {
    EXPECT_EQ(ct->dg.value, 1U);
    EXPECT_LT(ct->bm[1], q);
    EXPECT_LT(ct->bm[0], engine().full_modulus());
    EXPECT_EQ(phase(*ct, secret, q), BigUint(125));
  }
  EXPECT_NE(first.bm[1], second.bm[1]);
}

TEST(CrtLweCypher, TheMaskIsTheFirstDrawOfTheParametersGenerator) {
  const Parameters parameters = seeded_parameters(9);
  const SecretKey secret = seeded_secret(parameters);
  const Ciphertext ct = encrypt_plaintext(parameters, secret, Plaintext{std::nullopt, {BigUint(5), BigUint(0)}});
  const auto expected = SimpleRandomGenerator::from_seed(seed(9)).range(BigUint(0), parameters.modulus);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(ct.bm[1], *expected);
  EXPECT_EQ(ct.bm[0], (ct.bm[1] * secret.s[0] + BigUint(5)) % engine().full_modulus());
}

TEST(CrtLweCypher, TheBodyIsReducedByTheEnginesModulusAndScaledByDelta) {
  // Parameters whose q is only p1*p2 while the engine's Q also holds the shadow: the mask is drawn
  // below q, the body reduced by Q.
  auto parameters = *Parameters::new_with_random(p1() * p2(), SimpleRandomGenerator::from_seed(seed(3)));
  parameters.delta = BigUint(5);
  const SecretKey secret = seeded_secret(parameters);
  const Ciphertext ct = encrypt_plaintext(parameters, secret, Plaintext{std::nullopt, {BigUint(11), BigUint(0)}});
  EXPECT_LT(ct.bm[1], parameters.modulus);
  EXPECT_EQ(ct.bm[0], (ct.bm[1] * secret.s[0] + BigUint(55)) % engine().full_modulus());
}

TEST(CrtLweCypher, DecryptionRoundsThePhaseByDelta) {
  auto parameters = seeded_parameters();
  parameters.delta = BigUint(1000);
  const SecretKey secret = seeded_secret(parameters);
  const Ciphertext ct = encrypt_plaintext(parameters, secret, Plaintext{4, {BigUint(987654321), BigUint(0)}});
  const auto plaintext = decrypt(parameters, secret.s, ct);
  ASSERT_TRUE(plaintext.has_value());
  EXPECT_EQ(*plaintext, (Plaintext{4, {BigUint(987654321), BigUint(0)}}));
}

TEST(CrtLweCypher, ADegreeZeroCiphertextDecryptsAsIfItsMaskWereZero) {
  auto parameters = seeded_parameters();
  parameters.delta = BigUint(2);
  const SecretKey secret = seeded_secret(parameters);
  const BigUint& q = parameters.modulus;
  const struct {
    BigUint body;
    BigUint expected;
    const char* why;
  } kCases[] = {
      {BigUint(7), BigUint(4), "7 / 2 rounds half upward"},
      {BigUint(5), BigUint(3), "5 / 2 rounds half upward"},
      {q + BigUint(6), BigUint(3), "an unreduced body is reduced by q first"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const Ciphertext ct{Degree{0}, {c.body, BigUint(123456789)}, 1};
    const auto plaintext = decrypt(parameters, secret.s, ct);
    ASSERT_TRUE(plaintext.has_value());
    EXPECT_EQ(*plaintext, (Plaintext{1, {c.expected, BigUint(0)}}));
  }
}

TEST(CrtLweCypher, DecryptionRefusesADegreeBeyondTheContainer) {
  const Parameters parameters = seeded_parameters();
  const SecretKey secret = seeded_secret(parameters);
  for (const std::uint64_t degree : {std::uint64_t{2}, kMaxLevel}) {
    SCOPED_TRACE(degree);
    const Ciphertext ct{Degree{degree}, {BigUint(1), BigUint(2)}, std::nullopt};
    const auto plaintext = decrypt(parameters, secret.s, ct);
    ASSERT_FALSE(plaintext.has_value());
    EXPECT_EQ(error::debug(plaintext.error()), "InternalDecryption(DegreeMismatch)");
  }
}

TEST(CrtLweCypher, DecryptionLogsDecryptingAtTraceLevel) {
  const Parameters parameters = seeded_parameters();
  const SecretKey secret = seeded_secret(parameters);
  const Ciphertext ct = encrypt_plaintext(parameters, secret, Plaintext{std::nullopt, {BigUint(1), BigUint(0)}});
  const RecordingSink sink;
  ASSERT_TRUE(decrypt(parameters, secret.s, ct).has_value());
  EXPECT_EQ(sink.records, (std::vector<LogRecord>{{log::Level::Trace, std::string(kCypherTarget), "decrypting"}}));
}

TEST(CrtLweCypher, EncryptionWithoutAllocatorFailsBeforeDrawing) {
  auto parameters = seeded_parameters(4);
  const SecretKey secret = seeded_secret(parameters);
  parameters.allocator.reset();
  const auto ct = encrypt(parameters, engine(), EncryptionKey{secret.s, shadow_prime()},
                          Plaintext{std::nullopt, {BigUint(1), BigUint(0)}});
  ASSERT_FALSE(ct.has_value());
  EXPECT_EQ(error::debug(ct.error()), "GetAllocator(NoAllocator)");
  // The generator is still at the start of its stream.
  EXPECT_EQ(parameters.random.range(BigUint(0), parameters.modulus),
            SimpleRandomGenerator::from_seed(seed(4)).range(BigUint(0), parameters.modulus));
}

TEST(CrtLweCypher, DecryptionWithoutAllocatorFailsAfterLogging) {
  auto parameters = seeded_parameters();
  const SecretKey secret = seeded_secret(parameters);
  const Ciphertext ct = encrypt_plaintext(parameters, secret, Plaintext{std::nullopt, {BigUint(1), BigUint(0)}});
  parameters.allocator.reset();
  const RecordingSink sink;
  const auto plaintext = decrypt(parameters, secret.s, ct);
  ASSERT_FALSE(plaintext.has_value());
  EXPECT_EQ(error::debug(plaintext.error()), "GetAllocator(NoAllocator)");
  EXPECT_EQ(sink.records.size(), 1U);
}

TEST(CrtLweCypher, APoisonedGeneratorFailsTheDraw) {
  const Parameters parameters = seeded_parameters();
  const SecretKey secret = seeded_secret(parameters);
  EXPECT_THROW((void)parameters.random.range(BigUint(1), BigUint(1)), InternalFault);
  const auto ct = encrypt(parameters, engine(), EncryptionKey{secret.s, std::nullopt},
                          Plaintext{std::nullopt, {BigUint(1), BigUint(0)}});
  ASSERT_FALSE(ct.has_value());
  EXPECT_EQ(error::debug(ct.error()), "SecureRandomBit(MutexPoison)");
}

}  // namespace
}  // namespace talix::cypher::small_glwe::crt_1d_lwe
