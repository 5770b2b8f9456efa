/*
 * Tests key generation for the CRT 1-D LWE scheme: the secret key, the relinearization key and the
 * public keys. Each test builds parameters from a seed tag and derives its keys. It then replays
 * the expected masks and noise with first_draws, a fresh generator seeded the same way, so the
 * checks depend on the order in which generation draws. Decryption with the secret key shows what
 * each key encrypts. The failure tests check that errors surface and, for a missing allocator,
 * that generation stops before it consumes the parameters' generator.
 */
#include "cypher/small_glwe/crt_1d_lwe/key_generation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "scheme_fixture.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {
namespace {

using namespace scheme_fixture;

// The first n draws below `bound` of a generator seeded like the parameters of `tag`.
std::vector<BigUint> first_draws(std::uint8_t tag, const std::vector<const BigUint*>& bounds) {
  // range is called on a const generator, yet successive calls return successive draws. The i-th
  // result therefore matches the i-th draw from the parameters' own generator when the bounds
  // agree.
  const SimpleRandomGenerator generator = SimpleRandomGenerator::from_seed(seed(tag));
  std::vector<BigUint> draws;
  for (const BigUint* bound : bounds) draws.push_back(*generator.range(BigUint(0), *bound));
  return draws;
}

// Two secret keys from the same parameters differ, so the secret does not come from the
// parameters' seeded generator. Only its first residue is set, and it lies below the modulus.
TEST(KeyGeneration, TheSecretKeyIsOneUniformResidueBelowQ) {
  const Parameters parameters = seeded_parameters();
  const auto first = secret_key_from_parameters(parameters);
  const auto second = secret_key_from_parameters(parameters);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_LT(first->s[0], parameters.modulus);
  EXPECT_EQ(first->s[1], BigUint(0));
  EXPECT_NE(first->s[0], second->s[0]);
}

TEST(KeyGeneration, TheSecretKeyLeavesTheParametersGeneratorAlone) {
  const Parameters parameters = seeded_parameters(5);
  ASSERT_TRUE(secret_key_from_parameters(parameters).has_value());
  // The parameters' generator still yields its very first draw, so deriving the secret consumed
  // nothing from it.
  EXPECT_EQ(*parameters.random.range(BigUint(0), parameters.modulus),
            first_draws(5, {&parameters.modulus})[0]);
}

// The relin key is a degree-one ciphertext with a zero mask and no level. Its body is noise plus s
// squared modulo q. The noise is rebuilt from CRT residues (0, r), so it vanishes modulo p1 and
// equals r modulo p2.
TEST(KeyGeneration, TheRelinKeyEncryptsTheSquareUnderNoiseThatVanishesModuloP1) {
  const Parameters parameters = seeded_parameters(6);
  const auto secret = secret_key_from_parameters(parameters);
  ASSERT_TRUE(secret.has_value());
  const auto relin = relin_key_from_parameters(parameters, engine(), *secret);
  ASSERT_TRUE(relin.has_value());
  const BigUint& q = parameters.modulus;

  EXPECT_EQ(relin->k.dg.value, 1U);
  EXPECT_EQ(relin->k.bm[1], BigUint(0));
  EXPECT_EQ(relin->k.lv, std::nullopt);

  const BigUint square = secret->s[0] * secret->s[0] % q;
  // The noise residue is the first draw below p2 from the tag-6 stream, since deriving the secret
  // drew nothing from it.
  const BigUint r = first_draws(6, {&p2()})[0];
  const BigUint noise = engine().from_crt({BigUint(0), r});
  EXPECT_EQ(noise % p1(), BigUint(0));
  EXPECT_EQ(noise % p2(), r);
  EXPECT_EQ(relin->k.bm[0], (noise + square) % q);

  // With a zero mask, decryption subtracts nothing and returns the body unchanged.
  const auto decrypted = decrypt(parameters, secret->s, relin->k);
  ASSERT_TRUE(decrypted.has_value());
  EXPECT_EQ(decrypted->m[0], (noise + square) % q);
  EXPECT_EQ(decrypted->m[0] % p1(), square % p1());
}

// The square is reduced modulo q before it is scaled by delta = 3, and the sum is reduced again.
TEST(KeyGeneration, TheRelinKeyScalesTheSquareByDelta) {
  auto parameters = seeded_parameters(6);
  parameters.delta = BigUint(3);
  const auto secret = secret_key_from_parameters(parameters);
  ASSERT_TRUE(secret.has_value());
  const auto relin = relin_key_from_parameters(parameters, engine(), *secret);
  ASSERT_TRUE(relin.has_value());
  const BigUint& q = parameters.modulus;
  const BigUint noise = engine().from_crt({BigUint(0), first_draws(6, {&p2()})[0]});
  EXPECT_EQ(relin->k.bm[0], (noise + BigUint(3) * (secret->s[0] * secret->s[0] % q)) % q);
}

// None of the optional keys are produced. em1 decrypts to p1 - 1, which is -1 modulo p1, with no
// precision. e1 decrypts to 10^2 = 100 at precision 2.
TEST(KeyGeneration, ThePublicKeysEncryptMinusOneThenOne) {
  const Parameters parameters = seeded_parameters(7);
  const auto secret = secret_key_from_parameters(parameters);
  ASSERT_TRUE(secret.has_value());
  const auto keys = generate_public_keys(parameters, engine(), shadow_prime(), *secret, kRadix);
  ASSERT_TRUE(keys.has_value());
  EXPECT_EQ(keys->p, std::nullopt);
  EXPECT_EQ(keys->ep, std::nullopt);
  EXPECT_EQ(keys->epo, std::nullopt);

  const auto minus_one = decrypt(parameters, secret->s, keys->em1);
  ASSERT_TRUE(minus_one.has_value());
  EXPECT_EQ(*minus_one, (Plaintext{std::nullopt, {p1() - BigUint(1), BigUint(0)}}));
  const auto one = decrypt(parameters, secret->s, keys->e1);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(*one, (Plaintext{2, {BigUint(100), BigUint(0)}}));

  // em1 draws its mask first, e1 second.
  const auto masks = first_draws(7, {&parameters.modulus, &parameters.modulus});
  EXPECT_EQ(keys->em1.bm[1], masks[0]);
  EXPECT_EQ(keys->e1.bm[1], masks[1]);
}

// The residue of e1 is 10 raised to the precision: 0 gives 1, 2 gives 100 and 9 gives 10^9.
TEST(KeyGeneration, TheEncryptionOfOneFollowsThePrecision) {
  const struct {
    std::uint64_t precision;
    BigUint residue;
    const char* why;
  } kCases[] = {
      {0, BigUint(1), "no fraction digits"},
      {2, BigUint(100), "the default precision"},
      {9, BigUint(1000000000), "nine fraction digits"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    auto parameters = seeded_parameters();
    parameters.floating_point_precision = c.precision;
    const Keys keys = make_keys(parameters);
    const auto one = decrypt(parameters, keys.secret.s, keys.public_keys.e1);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(*one, (Plaintext{c.precision, {c.residue, BigUint(0)}}));
  }
}

// The secret is made while an allocator is still present, because the relin and public-key cases
// need one as input.
TEST(KeyGeneration, MissingAllocatorFailsEveryKeyBeforeAnyDraw) {
  const Parameters with_allocator = seeded_parameters();
  const auto secret = secret_key_from_parameters(with_allocator);
  ASSERT_TRUE(secret.has_value());
  const struct {
    std::function<std::string(const Parameters&)> generate;
    const char* expected;
  } kCases[] = {
      {[](const Parameters& p) { return error::debug(secret_key_from_parameters(p).error()); }, "Allocator"},
      {[&](const Parameters& p) { return error::debug(relin_key_from_parameters(p, engine(), *secret).error()); },
       "Allocator"},
      {[&](const Parameters& p) {
         // The public-key error wraps the allocator failure inside Encryption, while the other two
         // report a bare Allocator.
         return error::debug(generate_public_keys(p, engine(), shadow_prime(), *secret, kRadix).error());
       },
       "Encryption(GetAllocator(NoAllocator))"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    auto parameters = seeded_parameters(8);
    parameters.allocator.reset();
    EXPECT_EQ(c.generate(parameters), c.expected);
    // The fresh first draw is still available, so each failing call stopped before drawing from
    // the shared generator.
    EXPECT_EQ(*parameters.random.range(BigUint(0), parameters.modulus), first_draws(8, {&parameters.modulus})[0]);
  }
}

// The secret is derived before the generator is broken. A range with its low bound above its high
// bound throws, and the later MutexPoison errors show the generator is unusable afterwards.
TEST(KeyGeneration, APoisonedGeneratorFailsTheSharedDraws) {
  const Parameters parameters = seeded_parameters();
  const auto secret = secret_key_from_parameters(parameters);
  ASSERT_TRUE(secret.has_value());
  EXPECT_THROW((void)parameters.random.range(BigUint(2), BigUint(1)), InternalFault);

  const auto relin = relin_key_from_parameters(parameters, engine(), *secret);
  ASSERT_FALSE(relin.has_value());
  EXPECT_EQ(error::debug(relin.error()), "SecureRandomBit(MutexPoison)");
  const auto keys = generate_public_keys(parameters, engine(), shadow_prime(), *secret, kRadix);
  ASSERT_FALSE(keys.has_value());
  // The same poison error reaches the public keys, wrapped in Encryption.
  EXPECT_EQ(error::debug(keys.error()), "Encryption(SecureRandomBit(MutexPoison))");
}

}  // namespace
}  // namespace talix::cypher::small_glwe::crt_1d_lwe
