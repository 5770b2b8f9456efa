/*
 * Builds the three kinds of key material from one secret: a secret key of uniform coefficients
 * below q, a relinearisation key that encrypts s0^2 under noise vanishing modulo p1, and a bundle
 * holding encryptions of p1 - 1 and of the fixed-point 1.0. The secret key must be generated
 * first, since the other two functions read its coefficients. The secret key draws from its own
 * entropy-seeded generator, while the relinearisation noise comes from the parameters' generator.
 */
#include "cypher/small_glwe/crt_1d_lwe/key_generation.hpp"

#include <span>
#include <string>
#include <utility>

#include "cypher/small_glwe/crt_1d_lwe/encoding/float.hpp"
#include "cypher/small_glwe/cypher.hpp"
#include "cypher/small_glwe/math/implementations.hpp"
#include "fault/fault.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {

std::expected<SecretKey, SecretKeyGenError> secret_key_from_parameters(const Parameters& parameters) {
  // A generator of its own: the secret never shares a stream with the public mask draws.
  const SimpleRandomGenerator generator = SimpleRandomGenerator::from_entropy();
  if (!parameters.allocator) return std::unexpected(SecretKeyGenError{error::Flag<"Allocator">{}});

  const std::uint64_t degree = parameters.degree.value;
  // A degree above kSlots is thrown as an internal fault rather than returned, and it is checked
  // before any allocation or random draw.
  if (degree > kSlots) {
    throw InternalFault("secret key degree " + std::to_string(degree) + " exceeds the container length");
  }
  SecretKey key{parameters.allocator->alloc_zeroed(degree)};
  for (std::uint64_t i = 0; i < degree; ++i) {
    // Each coefficient is uniform in [0, q); a failed draw returns at once and the partly filled
    // key is dropped.
    auto value = generator.range(BigUint(), parameters.modulus);
    if (!value) return std::unexpected(SecretKeyGenError{error::Wrapped<"SecureRandomBit", RandomError>{value.error()}});
    key.s[i] = std::move(*value);
  }
  return key;
}

std::expected<RelinKey, RelinKeyGenError> relin_key_from_parameters(const Parameters& parameters,
                                                                   const CrtEngine& engine, const SecretKey& secret) {
  if (!parameters.allocator) return std::unexpected(RelinKeyGenError{error::Flag<"Allocator">{}});
  const BigUint& q = parameters.modulus;
  // Already reduced, so it is also the message s0^2 mod q itself.
  const BigUint square = math::mod_prod(secret.s[0], secret.s[0], q);

  // Only the p2 residue is random, so the noise lies in [0, p2) before the CRT recombination.
  auto r = parameters.random.range(BigUint(), engine.basis().primes[1]);
  if (!r) return std::unexpected(RelinKeyGenError{error::Wrapped<"SecureRandomBit", RandomError>{r.error()}});
  // Zero modulo p1 and r modulo p2: the noise never disturbs the residue that messages live in.
  const BigUint noise = engine.from_crt(ResiduePair{BigUint(), std::move(*r)});

  const Degree degree = parameters.degree;
  // One body plus degree masks, so two elements at degree 1; the key carries no level.
  Ciphertext k{degree, parameters.allocator->alloc_zeroed(degree.value + 1), std::nullopt};
  const BigUint zero_mask;
  // The single zero mask makes the key's mask component 0, which relinearise detects to skip one
  // product.
  auto filled = encrypt_inplace(q, parameters.delta, noise, std::span(&zero_mask, 1), square, secret.s, k);
  if (!filled) return std::unexpected(RelinKeyGenError{error::Wrapped<"Encryption", GlweEncryptError>{filled.error()}});
  return RelinKey{std::move(k)};
}

std::expected<PublicKeys, PublicKeysGenError> generate_public_keys(const Parameters& parameters,
                                                                  const CrtEngine& engine,
                                                                  const std::optional<BigUint>& shadow,
                                                                  const SecretKey& secret, std::uint32_t radix) {
  // The engine never holds a zero prime, so p1 - 1 does not underflow.
  const Plaintext minus_one{std::nullopt, {first_prime(engine) - BigUint(1), BigUint()}};
  // Both encryptions use the same secret and optional shadow, and em1 is encrypted before e1.
  auto em1 = encrypt(parameters, engine, EncryptionKey{secret.s, shadow}, minus_one);
  if (!em1) return std::unexpected(PublicKeysGenError{error::Wrapped<"Encryption", CrtLweEncryptError>{em1.error()}});

  const encoding::FloatCodingContext coding{engine, parameters.floating_point_precision, radix};
  // At precision 2 and radix 10 this gives the plaintext [100, 0] at level 2.
  auto one = encoding::encode(1.0, coding);
  if (!one) return std::unexpected(PublicKeysGenError{error::Wrapped<"Encoding", encoding::EncodingError>{one.error()}});
  auto e1 = encrypt(parameters, engine, EncryptionKey{secret.s, shadow}, *one);
  if (!e1) return std::unexpected(PublicKeysGenError{error::Wrapped<"Encryption", CrtLweEncryptError>{e1.error()}});

  // Only the third and fifth fields are filled; the other three stay empty.
  return PublicKeys{std::nullopt, std::nullopt, std::move(*e1), std::nullopt, std::move(*em1)};
}

}  // namespace talix::cypher::small_glwe::crt_1d_lwe
