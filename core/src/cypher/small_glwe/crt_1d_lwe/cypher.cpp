#include "cypher/small_glwe/crt_1d_lwe/cypher.hpp"

#include <span>
#include <utility>

#include "log/log.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {
namespace {

constexpr std::string_view kLogTarget = "talix::cypher::small_glwe::crt_1d_lwe::cypher";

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
  log::trace(kLogTarget, "decrypting");
  if (!parameters.allocator) {
    return std::unexpected(CrtLweDecryptError{error::Wrapped<"GetAllocator", AllocatorLookupError>{}});
  }
  if (!ct.has_valid_degree()) {
    return std::unexpected(
        CrtLweDecryptError{error::Wrapped<"InternalDecryption", GlweDecryptError>{error::Flag<"DegreeMismatch">{}}});
  }
  // The ciphertext's own mask view is read in place: a degree-0 ciphertext has an empty mask, whose
  // product with the secret is 0, the same as decrypting with the mask [0].
  auto message = small_glwe::decrypt(parameters.modulus, parameters.delta, ct.mask(), secret, ct);
  if (!message) {
    return std::unexpected(
        CrtLweDecryptError{error::Wrapped<"InternalDecryption", GlweDecryptError>{message.error()}});
  }
  Plaintext plaintext{ct.lv, parameters.allocator->alloc_zeroed(kSlots)};
  plaintext.m[0] = std::move(*message);
  return plaintext;
}

}  // namespace talix::cypher::small_glwe::crt_1d_lwe
