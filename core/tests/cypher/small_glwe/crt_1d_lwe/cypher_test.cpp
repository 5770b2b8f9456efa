/*
 * Checks the one-dimensional CRT LWE cypher. Encryption turns the first residue of a plaintext
 * into a body and mask, with the mask drawn below the parameters' modulus q and the body reduced
 * by the engine's full modulus. Decryption recovers the residue by dividing the phase by delta
 * with rounding. Parameters, keys and primes come from the scheme fixture, and helpers here
 * recompute the phase in plain arithmetic or draw forged values from separate generators. The
 * later tests hold the first-residue path, decrypt_first_residue with its key from
 * first_residue_key, to the general decrypt on genuine and forged input, including logs, errors
 * and decoded values.
 */
#include "cypher/small_glwe/crt_1d_lwe/cypher.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "scheme_fixture.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {
namespace {

using namespace scheme_fixture;

// The log target that every decryption record must carry.
constexpr std::string_view kCypherTarget = "talix::cypher::small_glwe::crt_1d_lwe::cypher";

// Derives the secret key from the parameters' own generator and records a test failure when none
// comes back.
SecretKey seeded_secret(const Parameters& parameters) {
  auto secret = secret_key_from_parameters(parameters);
  EXPECT_TRUE(secret.has_value());
  return std::move(*secret);
}

// b - a*s0 mod q, computed with plain integer arithmetic.
BigUint phase(const Ciphertext& ct, const SecretKey& secret, const BigUint& q) {
  // Adding q before subtracting keeps the difference non-negative, since the subtracted product is
  // already below q: for b = 3 and a*s0 mod q = 10 this gives (3 + q - 10) mod q = q - 7.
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
    // The second residue is set to 7 so the test can show that it comes back as 0.
    const Ciphertext ct = encrypt_plaintext(parameters, secret, Plaintext{c.lv, {c.m0, BigUint(7)}});
    // The level is copied into the ciphertext as given, including none and kMaxLevel.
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
  // Both samples keep the mask below q but the body only below the engine's full modulus, and the
  // phase modulo q must be exactly 125, with no noise term.
  for (const Ciphertext* ct : {&first, &second}) {
    EXPECT_EQ(ct->dg.value, 1U);
    EXPECT_LT(ct->bm[1], q);
    EXPECT_LT(ct->bm[0], engine().full_modulus());
    EXPECT_EQ(phase(*ct, secret, q), BigUint(125));
  }
  // Two encryptions of one plaintext under the same parameters must draw different masks.
  EXPECT_NE(first.bm[1], second.bm[1]);
}

TEST(CrtLweCypher, TheMaskIsTheFirstDrawOfTheParametersGenerator) {
  const Parameters parameters = seeded_parameters(9);
  const SecretKey secret = seeded_secret(parameters);
  const Ciphertext ct = encrypt_plaintext(parameters, secret, Plaintext{std::nullopt, {BigUint(5), BigUint(0)}});
  // The mask must equal the first value that a fresh generator with the same seed draws below q,
  // so encryption draws nothing before the mask.
  const auto expected = SimpleRandomGenerator::from_seed(seed(9)).range(BigUint(0), parameters.modulus);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(ct.bm[1], *expected);
  // The body is a*s0 + m reduced by the engine's full modulus, with nothing else added.
  EXPECT_EQ(ct.bm[0], (ct.bm[1] * secret.s[0] + BigUint(5)) % engine().full_modulus());
}

TEST(CrtLweCypher, TheBodyIsReducedByTheEnginesModulusAndScaledByDelta) {
  // Parameters whose q is only p1*p2 while the engine's Q also holds the shadow: the mask is drawn
  // below q, the body reduced by Q.
  auto parameters = *Parameters::new_with_random(p1() * p2(), SimpleRandomGenerator::from_seed(seed(3)));
  // Delta 5 scales the message, so the body carries 11 * 5 = 55 on top of a*s0.
  parameters.delta = BigUint(5);
  const SecretKey secret = seeded_secret(parameters);
  const Ciphertext ct = encrypt_plaintext(parameters, secret, Plaintext{std::nullopt, {BigUint(11), BigUint(0)}});
  EXPECT_LT(ct.bm[1], parameters.modulus);
  EXPECT_EQ(ct.bm[0], (ct.bm[1] * secret.s[0] + BigUint(55)) % engine().full_modulus());
}

TEST(CrtLweCypher, DecryptionRoundsThePhaseByDelta) {
  auto parameters = seeded_parameters();
  // With delta 1000 the body carries 987654321000, and decryption must divide by 1000 to give back
  // the message with level 4.
  parameters.delta = BigUint(1000);
  const SecretKey secret = seeded_secret(parameters);
  const Ciphertext ct = encrypt_plaintext(parameters, secret, Plaintext{4, {BigUint(987654321), BigUint(0)}});
  const auto plaintext = decrypt(parameters, secret.s, ct);
  ASSERT_TRUE(plaintext.has_value());
  EXPECT_EQ(*plaintext, (Plaintext{4, {BigUint(987654321), BigUint(0)}}));
}

TEST(CrtLweCypher, ADegreeZeroCiphertextDecryptsAsIfItsMaskWereZero) {
  auto parameters = seeded_parameters();
  // Delta 2 makes the rounding visible: with degree 0 the phase is the body alone, and halves
  // round up.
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
    // The mask is non-zero, but degree 0 must make decryption ignore it; level 1 passes through,
    // and q + 6 reduces to 6, which gives 6 / 2 = 3.
    const Ciphertext ct{Degree{0}, {c.body, BigUint(123456789)}, 1};
    const auto plaintext = decrypt(parameters, secret.s, ct);
    ASSERT_TRUE(plaintext.has_value());
    EXPECT_EQ(*plaintext, (Plaintext{1, {c.expected, BigUint(0)}}));
  }
}

TEST(CrtLweCypher, DecryptionRefusesADegreeBeyondTheContainer) {
  const Parameters parameters = seeded_parameters();
  const SecretKey secret = seeded_secret(parameters);
  // kMaxLevel serves here only as a large degree; both values are beyond degree 1 and must be
  // refused.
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
  // Exactly one record is expected: trace level, the cypher's target and the text decrypting.
  EXPECT_EQ(sink.records, (std::vector<LogRecord>{{log::Level::Trace, std::string(kCypherTarget), "decrypting"}}));
}

TEST(CrtLweCypher, EncryptionWithoutAllocatorFailsBeforeDrawing) {
  auto parameters = seeded_parameters(4);
  const SecretKey secret = seeded_secret(parameters);
  // The allocator is removed after the key is made, so only encryption finds it missing.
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
  // A single record shows that the trace line is written before the missing allocator is found.
  EXPECT_EQ(sink.records.size(), 1U);
}

// A number below bound drawn from a generator of its own, for forged ciphertexts.
BigUint drawn_below(const BigUint& bound, std::uint8_t tag) {
  // Seeding by tag gives each forged value the same number on every run without touching the
  // parameters' stream.
  return *SimpleRandomGenerator::from_seed(seed(tag)).range(BigUint(0), bound);
}

TEST(CrtLweCypher, TheFirstResidueKeyExistsOnlyWhereDecryptionModuloP1IsExact) {
  const Parameters genuine = seeded_parameters();
  const SecretKey secret = seeded_secret(genuine);
  const auto key = first_residue_key(genuine, p1(), secret.s);
  ASSERT_TRUE(key.has_value());
  // The fast key keeps only s0, reduced modulo p1.
  EXPECT_EQ(key->s0, secret.s[0] % p1());
  const struct {
    BigUint delta;
    BigUint modulus;
    BigUint p1;
    bool applies;
    const char* why;
  } kCases[] = {
      {BigUint(1), p1(), p1(), true, "q = p1"},
      {BigUint(1), p1() * BigUint(3), p1(), true, "any multiple of p1"},
      {BigUint(1), BigUint(105), BigUint(1), true, "p1 = 1: every residue is 0"},
      {BigUint(2), engine().full_modulus(), p1(), false, "delta 2: the rounding division intervenes"},
      {BigUint(1), engine().full_modulus() + BigUint(1), p1(), false, "p1 does not divide q"},
      {BigUint(1), p2() * shadow_prime(), p1(), false, "q without p1"},
      {BigUint(1), BigUint(0), p1(), false, "q = 0, which GMP counts as divisible"},
      {BigUint(1), BigUint(105), BigUint(0), false, "p1 = 0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    Parameters parameters = seeded_parameters();
    parameters.delta = c.delta;
    parameters.modulus = c.modulus;
    // The key may exist only with delta 1 and a non-zero p1 that divides a non-zero q; each
    // refused case breaks exactly one of these.
    EXPECT_EQ(first_residue_key(parameters, c.p1, secret.s).has_value(), c.applies);
  }
}

TEST(CrtLweCypher, DecryptingThroughTheFirstResidueAgreesWithTheGeneralPath) {
  const Parameters parameters = seeded_parameters();
  const BigUint& q = parameters.modulus;
  const SecretKey genuine = seeded_secret(parameters);
  // A key read from a document need not be reduced, nor non-zero.
  const SecretKey forged_keys[] = {genuine, SecretKey{{q * BigUint(5) + genuine.s[0], BigUint(3)}},
                                   SecretKey{{BigUint(0), BigUint(0)}}, SecretKey{{p1(), BigUint(0)}}};
  // floor(p1/2) and its neighbours sit on the boundary that the case names draw between positive
  // and negative residues.
  const BigUint half = p1() / BigUint(2);
  // 2^6000 bounds forged values far above q, so both paths must reduce oversized input the same
  // way.
  const BigUint big = BigUint::pow(2, 6000);
  for (const SecretKey& secret : forged_keys) {
    const auto key = first_residue_key(parameters, p1(), secret.s);
    ASSERT_TRUE(key.has_value());
    const auto encrypted = [&](const BigUint& m0, std::optional<std::uint64_t> lv) {
      return encrypt_plaintext(parameters, secret, Plaintext{lv, {m0, BigUint(0)}});
    };
    const struct {
      Ciphertext ct;
      const char* why;
    } kCases[] = {
        {encrypted(BigUint(0), std::nullopt), "genuine zero"},
        {encrypted(BigUint(123456789), std::nullopt), "genuine small integer"},
        {encrypted(p1() - BigUint(1), std::nullopt), "genuine -1"},
        {encrypted(half, std::nullopt), "genuine floor(p1/2), the first negative"},
        {encrypted(half - BigUint(1), std::nullopt), "genuine largest positive"},
        {encrypted(half + BigUint(1), std::nullopt), "genuine smallest negative"},
        {encrypted(BigUint(325), 2), "genuine float 3.25 at level 2"},
        {encrypted(p1(), 0), "a residue equal to p1"},
        {encrypted(q - BigUint(1), kMaxLevel), "the largest residue below q"},
        {Ciphertext{Degree{1}, {BigUint(0), BigUint(0)}, std::nullopt}, "b = a = 0"},
        {Ciphertext{Degree{1}, {BigUint(0), q - BigUint(1)}, std::nullopt}, "b = 0, a = q - 1"},
        {Ciphertext{Degree{1}, {q - BigUint(1), q - BigUint(1)}, 3}, "b = a = q - 1"},
        {Ciphertext{Degree{1}, {p1(), p1()}, std::nullopt}, "b = a = p1"},
        {Ciphertext{Degree{1}, {p1() - BigUint(1), BigUint(1)}, std::nullopt}, "b = p1 - 1, a = 1"},
        {Ciphertext{Degree{1}, {q, q}, std::nullopt}, "b = a = q"},
        {Ciphertext{Degree{1}, {q + BigUint(5), BigUint(7)}, std::nullopt}, "forged b above q"},
        {Ciphertext{Degree{1}, {BigUint(5), q * BigUint(3) + BigUint(7)}, std::nullopt}, "forged a above q"},
        {Ciphertext{Degree{1}, {drawn_below(big, 1), drawn_below(big, 2)}, 5}, "forged 6000-bit b and a"},
        {Ciphertext{Degree{1}, {drawn_below(q, 3), drawn_below(q, 4)}, std::nullopt}, "forged b and a below q"},
        {Ciphertext{Degree{1}, {drawn_below(p1(), 5), drawn_below(q, 6)}, std::nullopt}, "forged b below p1"},
        {Ciphertext{Degree{0}, {q + BigUint(6), BigUint(123456789)}, 1}, "degree 0: the mask is ignored"},
        {Ciphertext{Degree{0}, {drawn_below(big, 7), BigUint(0)}, std::nullopt}, "degree 0, forged 6000-bit body"},
    };
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.why);
      const auto general = decrypt(parameters, secret.s, c.ct);
      const auto fast = decrypt_first_residue(parameters, p1(), *key, c.ct);
      ASSERT_TRUE(general.has_value() && fast.has_value());
      // The fast path returns only the first residue, modulo p1, and 0 as the second.
      EXPECT_EQ(fast->m[0], general->m[0] % p1());
      EXPECT_EQ(fast->m[1], BigUint(0));
      EXPECT_EQ(fast->lv, general->lv);
      // Both decodings read the first residue modulo p1 only, so they give the same values.
      EXPECT_EQ(encoding::decode(*fast, engine())->values[0], encoding::decode(*general, engine())->values[0]);
      const encoding::FloatCodingContext coding{engine(), 2, kRadix};
      const double fast_value = *encoding::decode(*fast, coding);
      const double general_value = *encoding::decode(*general, coding);
      // NaN never equals itself, so two NaNs count as agreement; signbit then tells 0.0 from -0.0,
      // which == treats as equal.
      EXPECT_TRUE(fast_value == general_value || (std::isnan(fast_value) && std::isnan(general_value)));
      EXPECT_EQ(std::signbit(fast_value), std::signbit(general_value));
    }
  }
}

TEST(CrtLweCypher, DecryptingThroughTheFirstResidueLogsAndFailsAsTheGeneralPath) {
  const Parameters parameters = seeded_parameters();
  const SecretKey secret = seeded_secret(parameters);
  const auto key = first_residue_key(parameters, p1(), secret.s);
  ASSERT_TRUE(key.has_value());
  Parameters without_allocator = seeded_parameters();
  without_allocator.allocator.reset();
  const Ciphertext valid{Degree{1}, {BigUint(1), BigUint(2)}, std::nullopt};
  const Ciphertext too_deep{Degree{2}, {BigUint(1), BigUint(2)}, std::nullopt};
  const struct {
    const Parameters& parameters;
    const Ciphertext& ct;
    const char* error;
    const char* why;
  } kCases[] = {
      {parameters, valid, nullptr, "a valid ciphertext"},
      {parameters, too_deep, "InternalDecryption(DegreeMismatch)", "degree beyond the container"},
      {without_allocator, too_deep, "GetAllocator(NoAllocator)", "no allocator, checked before the degree"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const RecordingSink general_sink;
    const auto general = decrypt(c.parameters, secret.s, c.ct);
    const std::vector<LogRecord> general_records = general_sink.records;
    const RecordingSink fast_sink;
    const auto fast = decrypt_first_residue(c.parameters, p1(), *key, c.ct);
    // The fast path must write the same records as the general path, in the same order.
    EXPECT_EQ(fast_sink.records, general_records);
    EXPECT_EQ(general_records, (std::vector<LogRecord>{{log::Level::Trace, std::string(kCypherTarget), "decrypting"}}));
    // A null error marks the one case that must succeed.
    ASSERT_EQ(fast.has_value(), c.error == nullptr);
    ASSERT_EQ(general.has_value(), c.error == nullptr);
    if (c.error != nullptr) {
      EXPECT_EQ(error::debug(fast.error()), c.error);
      EXPECT_EQ(error::debug(general.error()), c.error);
    }
  }
}

TEST(CrtLweCypher, APoisonedGeneratorFailsTheDraw) {
  const Parameters parameters = seeded_parameters();
  const SecretKey secret = seeded_secret(parameters);
  // range(1, 1) throws while drawing; the encryption that follows on the same generator must then
  // return an error instead of a ciphertext.
  EXPECT_THROW((void)parameters.random.range(BigUint(1), BigUint(1)), InternalFault);
  const auto ct = encrypt(parameters, engine(), EncryptionKey{secret.s, std::nullopt},
                          Plaintext{std::nullopt, {BigUint(1), BigUint(0)}});
  ASSERT_FALSE(ct.has_value());
  EXPECT_EQ(error::debug(ct.error()), "SecureRandomBit(MutexPoison)");
}

}  // namespace
}  // namespace talix::cypher::small_glwe::crt_1d_lwe
