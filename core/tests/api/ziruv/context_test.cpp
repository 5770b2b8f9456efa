/*
 * Tests for making and converting secret contexts at the 128-bit level. The parsed level constants
 * are two primes just above 2^2048 and a 1024-bit shadow prime. They give the CRT basis, the
 * engine and the modulus p1 * p2 * shadow. try_clone copies the keys but starts from default
 * parameters and its own generator. to_public keeps the parameters, drops the basis and draws a
 * second encryption bundle. Once the engine or the basis is removed, each operation reports the
 * first piece it needs that is gone. new_context gives every test its own fresh context.
 */
#include "api/ziruv/context.hpp"

#include <gtest/gtest.h>

#include <string>

#include "api/ziruv/api_error.hpp"
#include "api/ziruv/encryption.hpp"

namespace talix::api::ziruv {
namespace {

// Each prime is 2^2048 plus a smaller power of two plus a small odd number, which gives 2049 bits
// and the 617 decimal digits checked below.
BigUint p1() { return BigInt::pow(2, 2048) + BigInt::pow(2, 217) + BigUint(2935); }
BigUint p2() { return BigInt::pow(2, 2048) + BigInt::pow(2, 593) + BigUint(1325); }

SecretContext new_context() {
  auto context = new_with_bits(SecurityLevel::Bits128);
  // Throws instead of asserting, since gtest's ASSERT macros can only be used in functions
  // returning void.
  if (!context) throw std::runtime_error(display(context.error()));
  return std::move(*context);
}

TEST(LevelConstants, MatchTheirDefiningForms) {
  const auto constants = parse_level_constants(SecurityLevel::Bits128);
  ASSERT_TRUE(constants.has_value());
  EXPECT_EQ(constants->p1, p1());
  EXPECT_EQ(constants->p2, p2());
  // The shadow prime is half the width of p1 and p2: 1024 bits against their 2049.
  EXPECT_EQ(constants->shadow.bit_length(), 1024u);
  EXPECT_EQ(constants->p1.to_decimal().size(), 617u);
  EXPECT_EQ(constants->shadow.to_decimal().size(), 309u);
  // The three moduli are prime, so pairwise coprime: the engine can be built from them.
  EXPECT_NE(mpz_probab_prime_p(constants->shadow.get(), 25), 0);
  // mpz_probab_prime_p returns 0 only for a composite; 25 rounds make a false "prime" very
  // unlikely.
  EXPECT_NE(mpz_probab_prime_p(constants->p1.get(), 25), 0);
  EXPECT_NE(mpz_probab_prime_p(constants->p2.get(), 25), 0);
}

TEST(NewWithBits, MakesAFreshSecretContextOverTheFixedModuli) {
  const SecretContext context = new_context();
  const auto constants = parse_level_constants(SecurityLevel::Bits128);
  // A fresh context starts at precision 2, which the other test files rely on when they compute
  // expected doubles.
  EXPECT_EQ(context.parameters.floating_point_precision, 2u);
  ASSERT_TRUE(context.crt_basis.has_value());
  EXPECT_EQ(context.crt_basis->primes[0], p1());
  EXPECT_EQ(context.crt_basis->primes[1], p2());
  ASSERT_TRUE(context.crt_engine.has_value());
  EXPECT_EQ(context.encryption_key.shadow, constants->shadow);
  EXPECT_EQ(context.parameters.modulus, p1() * p2() * constants->shadow);
  EXPECT_EQ(context.crt_engine->full_modulus(), context.parameters.modulus);
  // The secret key's first component is a residue below the full modulus, and its second component
  // is zero.
  EXPECT_LT(context.encryption_key.secret_key.s[0], context.parameters.modulus);
  EXPECT_TRUE(context.encryption_key.secret_key.s[1].is_zero());
}

TEST(TryClone, DeepCopiesTheKeysWithFreshParameters) {
  SecretContext context = new_context();
  // Set to 5 before cloning so the clone can show that it does not copy the parameters: it comes
  // back at 2.
  context.parameters.floating_point_precision = 5;
  const auto clone = try_clone(context);
  ASSERT_TRUE(clone.has_value()) << display(clone.error());
  EXPECT_EQ(clone->parameters.floating_point_precision, 2u);
  EXPECT_EQ(context.parameters.floating_point_precision, 5u);
  EXPECT_EQ(clone->encryption_key, context.encryption_key);
  EXPECT_EQ(clone->crt_basis, context.crt_basis);
  EXPECT_EQ(clone->public_keys, context.public_keys);
  EXPECT_EQ(clone->relin_key, context.relin_key);
  ASSERT_TRUE(clone->crt_engine.has_value());
  EXPECT_EQ(clone->crt_engine->full_modulus(), context.crt_engine->full_modulus());
  // Its own generator: the two contexts draw different masks.
  const auto a = encrypt(context, BigInt(1));
  const auto b = encrypt(*clone, BigInt(1));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->bm[1], b->bm[1]);
}

TEST(ToPublic, MovesTheEvaluationMaterialAndMakesANewBundle) {
  SecretContext context = new_context();
  // Precision 4, unlike in the clone test, must survive the conversion to a public context.
  context.parameters.floating_point_precision = 4;
  // Copied before the move, because to_public consumes the context.
  const lwe::PublicKeys secret_bundle = context.public_keys;
  const sg::RelinKey relin_key = context.relin_key;
  const auto made = to_public(std::move(context));
  ASSERT_TRUE(made.has_value()) << display(made.error());
  EXPECT_FALSE(made->crt_basis.has_value());
  EXPECT_TRUE(made->crt_engine.has_value());
  EXPECT_EQ(made->parameters.floating_point_precision, 4u);
  EXPECT_EQ(made->public_keys, secret_bundle);
  EXPECT_EQ(made->relin_key, relin_key);
  // The encryption key is a second bundle with new draws; its e1 is at the precision in force.
  EXPECT_NE(made->encryption_key.em1.bm[1], secret_bundle.em1.bm[1]);
  EXPECT_EQ(made->encryption_key.e1.lv, std::optional<std::uint64_t>(4));
}

TEST(ContextsWithoutEngine, FailWithTheirMissingPiece) {
  SecretContext without_engine = new_context();
  // Only the engine is removed, so every failure here names the engine.
  without_engine.crt_engine.reset();
  EXPECT_EQ(display(try_clone(without_engine).error()), "missing crt engine");
  EXPECT_EQ(display(encrypt(without_engine, 1.5).error()), "missing crt engine");
  EXPECT_EQ(display(encrypt(without_engine, BigInt(3)).error()), "missing crt engine");

  SecretContext read_back = new_context();
  // Encrypted while the engine is still present, so the decryptions below have a valid ciphertext
  // to fail on.
  const sg::Ciphertext ct = *encrypt(read_back, BigInt(3));
  read_back.crt_engine.reset();
  read_back.crt_basis.reset();
  // The basis is checked before the engine.
  EXPECT_EQ(display(try_clone(read_back).error()), "missing crt basis");
  // Decryption and to_public report the engine, not the basis, even with both gone.
  EXPECT_EQ(display(decrypt_double(read_back, ct).error()), "missing crt engine");
  EXPECT_EQ(display(decrypt_bigint(read_back, ct).error()), "missing crt engine");
  EXPECT_EQ(display(to_public(std::move(read_back)).error()), "missing crt engine");
}

TEST(GenCrtEngine, RebuildsTheEngineOrReportsTheEngineError) {
  const SecretContext context = new_context();
  // Rebuilding from the stored basis and key must give the same full modulus as the context's own
  // engine.
  const auto engine = gen_crt_engine(*context.crt_basis, context.encryption_key);
  ASSERT_TRUE(engine.has_value());
  EXPECT_EQ(engine->full_modulus(), context.parameters.modulus);

  // 4 and 6 share the factor 2, so neither has an inverse modulo the other, and the engine cannot
  // be built.
  const sg::CrtBasis not_coprime{{BigUint(4), BigUint(6)}};
  const auto failed = gen_crt_engine(not_coprime, context.encryption_key);
  ASSERT_FALSE(failed.has_value());
  // The debug form shows the whole chain of causes, from the outer creation error to NoInverseMod.
  EXPECT_EQ(error::debug(failed.error()), "CrtEngineCreation(InversesGeneration(NoInverseMod))");
}

}  // namespace
}  // namespace talix::api::ziruv
