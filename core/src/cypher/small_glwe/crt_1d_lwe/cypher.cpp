#include "cypher/small_glwe/crt_1d_lwe/cypher.hpp"

#include <optional>
#include <span>
#include <utility>

#include "log/log.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {
namespace {

constexpr std::string_view kLogTarget = "talix::cypher::small_glwe::crt_1d_lwe::cypher";

// Logs "decrypting", then the failures both decryptions report before any arithmetic, in order.
std::optional<CrtLweDecryptError> refusal_to_decrypt(const Parameters& parameters, const Ciphertext& ct) {
  log::trace(kLogTarget, "decrypting");
  if (!parameters.allocator) return CrtLweDecryptError{error::Wrapped<"GetAllocator", AllocatorLookupError>{}};
  if (!ct.has_valid_degree()) {
    return CrtLweDecryptError{error::Wrapped<"InternalDecryption", GlweDecryptError>{error::Flag<"DegreeMismatch">{}}};
  }
  return std::nullopt;
}

// [message, 0] with ct's level.
Plaintext plaintext_of(const Parameters& parameters, const Ciphertext& ct, BigUint message) {
  Plaintext plaintext{ct.lv, parameters.allocator->alloc_zeroed(kSlots)};
  plaintext.m[0] = std::move(message);
  return plaintext;
}

}  // namespace

std::expected<Ciphertext, CrtLweEncryptError> encrypt(const Parameters& parameters, const CrtEngine& engine,
                                                      const EncryptionKey& key, const Plaintext& plaintext) {
  if (!parameters.allocator) {
    return std::unexpected(CrtLweEncryptError{error::Wrapped<"GetAllocator", AllocatorLookupError>{}});
  }
  auto mask = parameters.random.range(BigUint(), parameters.modulus);
  if (!mask) return std::unexpected(CrtLweEncryptError{error::Wrapped<"SecureRandomBit", RandomError>{mask.error()}});

  const Degree degree = parameters.degree;
  Ciphertext ct{degree, parameters.allocator->alloc_zeroed(degree.value + 1), std::nullopt};
  // The noise is zero: the body only hides delta*m behind a*s0, reduced by the engine's full modulus.
  const BigUint no_noise;
  auto filled = encrypt_inplace(engine.full_modulus(), parameters.delta, no_noise, std::span(&*mask, 1),
                                plaintext.m[0], key.secret, ct);
  if (!filled) {
    return std::unexpected(CrtLweEncryptError{error::Wrapped<"InternalEncryption", GlweEncryptError>{filled.error()}});
  }
  ct.lv = plaintext.lv;
  return ct;
}

std::expected<Plaintext, CrtLweDecryptError> decrypt(const Parameters& parameters, const ResiduePair& secret,
                                                     const Ciphertext& ct) {
  if (auto refused = refusal_to_decrypt(parameters, ct)) return std::unexpected(std::move(*refused));
  // The ciphertext's own mask view is read in place: a degree-0 ciphertext has an empty mask, whose
  // product with the secret is 0, the same as decrypting with the mask [0].
  auto message = small_glwe::decrypt(parameters.modulus, parameters.delta, ct.mask(), secret, ct);
  if (!message) {
    return std::unexpected(
        CrtLweDecryptError{error::Wrapped<"InternalDecryption", GlweDecryptError>{message.error()}});
  }
  return plaintext_of(parameters, ct, std::move(*message));
}

std::optional<FirstResidueKey> first_residue_key(const Parameters& parameters, const BigUint& p1,
                                                 const ResiduePair& secret) {
  // mpz_divisible_p counts 0 as divisible by anything, and p1 = 0 divides only 0.
  if (mpz_cmp_ui(parameters.delta.get(), 1) != 0 || parameters.modulus.is_zero() ||
      !mpz_divisible_p(parameters.modulus.get(), p1.get())) {
    return std::nullopt;
  }
  FirstResidueKey key;
  mpz_mod(key.s0.get(), secret[0].get(), p1.get());
  return key;
}

std::expected<Plaintext, CrtLweDecryptError> decrypt_first_residue(const Parameters& parameters, const BigUint& p1,
                                                                   const FirstResidueKey& key, const Ciphertext& ct) {
  if (auto refused = refusal_to_decrypt(parameters, ct)) return std::unexpected(std::move(*refused));
  // p1 divides q, so (b - a*s0) mod q is congruent modulo p1 to b - (a mod p1)(s0 mod p1): one
  // reduction of the mask, one 2,049-bit product, and one reduction of the difference.
  BigUint residue;
  const auto mask = ct.mask();
  if (mask.empty()) {
    mpz_mod(residue.get(), ct.bm[0].get(), p1.get());
  } else {
    BigUint reduced_mask;
    mpz_mod(reduced_mask.get(), mask[0].get(), p1.get());
    mpz_mul(residue.get(), reduced_mask.get(), key.s0.get());
    mpz_sub(residue.get(), ct.bm[0].get(), residue.get());
    mpz_mod(residue.get(), residue.get(), p1.get());
  }
  return plaintext_of(parameters, ct, std::move(residue));
}

}  // namespace talix::cypher::small_glwe::crt_1d_lwe
