/*
 * Encrypts doubles and integers under a secret context and decrypts them back; each of these four
 * calls first checks for a CRT engine and returns MissingCrtEngine if there is none. Encryption
 * encodes the value into a plaintext through the engine, then encrypts it with the secret key
 * paired with the engine's shadow. Decryption reverses this, first decrypting to a plaintext and
 * then decoding it. Each failure is wrapped with a label for its stage (Encoding, Encryption,
 * Decryption or Decoding), so callers can tell which step failed.
 */
#include "api/ziruv/encryption.hpp"

#include <utility>

#include "cypher/small_glwe/cleartext.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/float.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/signed.hpp"
#include "log/log.hpp"

namespace talix::api::ziruv {

namespace {

constexpr std::string_view kLogTarget = "talix::api::ziruv";

using MissingCrtEngine = error::Flag<"MissingCrtEngine">;

// Dereferences crt_engine, so it is reached only after encrypt has checked the engine.
lwe::EncryptionKey encryption_key_of(const SecretContext& context) {
  return {context.encryption_key.secret_key.s, context.crt_engine->shadow()};
}

std::expected<sg::Ciphertext, EncryptionError> encrypt_plaintext(const SecretContext& context,
                                                                 const sg::Plaintext& plaintext) {
  auto ct = lwe::encrypt(context.parameters, *context.crt_engine, encryption_key_of(context), plaintext);
  if (!ct) return std::unexpected(EncryptionError{error::Wrapped<"Encryption", lwe::CrtLweEncryptError>{ct.error()}});
  return std::move(*ct);
}

// The decodings read the plaintext modulo p1 only: where the context allows, decryption works
// modulo p1 from the start. Requires the engine.
std::expected<sg::Plaintext, DecryptionError> decrypt_plaintext(const SecretContext& context,
                                                                const sg::Ciphertext& ct) {
  // Chosen per call: the first-residue path runs only when the context carries a
  // first_residue_key.
  auto plaintext = context.first_residue_key
                       ? lwe::decrypt_first_residue(context.parameters, sg::first_prime(*context.crt_engine),
                                                    *context.first_residue_key, ct)
                       : lwe::decrypt(context.parameters, context.encryption_key.secret_key.s, ct);
  if (!plaintext) {
    return std::unexpected(DecryptionError{error::Wrapped<"Decryption", lwe::CrtLweDecryptError>{plaintext.error()}});
  }
  return std::move(*plaintext);
}

std::unexpected<DecryptionError> decoding_failed(const lwe::encoding::DecodingError& cause) {
  return std::unexpected(DecryptionError{error::Wrapped<"Decoding", lwe::encoding::DecodingError>{cause}});
}

}  // namespace

std::expected<sg::Ciphertext, EncryptionError> encrypt(const SecretContext& context, double x) {
  // Checked before the coding context is built, because building it dereferences the engine.
  if (!context.crt_engine) return std::unexpected(EncryptionError{MissingCrtEngine{}});
  // Scales by the parameters' floating_point_precision in base kDecimalRadix; decrypt_double
  // builds the same pair, so both must change together.
  const lwe::encoding::FloatCodingContext coding{*context.crt_engine, context.parameters.floating_point_precision,
                                                 kDecimalRadix};
  auto plaintext = lwe::encoding::encode(x, coding);
  if (!plaintext) {
    return std::unexpected(EncryptionError{error::Wrapped<"Encoding", lwe::encoding::EncodingError>{plaintext.error()}});
  }
  return encrypt_plaintext(context, *plaintext);
}

std::expected<sg::Ciphertext, EncryptionError> encrypt(const SecretContext& context, BigInt v) {
  if (!context.crt_engine) return std::unexpected(EncryptionError{MissingCrtEngine{}});
  // The value fills the first slot of the cleartext pair and the second slot is zero;
  // decrypt_bigint reads back values[0].
  const sg::Cleartext cleartext{{std::move(v), BigInt()}};
  auto plaintext = lwe::encoding::encode(cleartext, *context.crt_engine);
  if (!plaintext) {
    return std::unexpected(EncryptionError{error::Wrapped<"Encoding", lwe::encoding::EncodingError>{plaintext.error()}});
  }
  return encrypt_plaintext(context, *plaintext);
}

std::expected<double, DecryptionError> decrypt_double(const SecretContext& context, const sg::Ciphertext& ct) {
  if (!context.crt_engine) return std::unexpected(DecryptionError{MissingCrtEngine{}});
  auto plaintext = decrypt_plaintext(context, ct);
  if (!plaintext) return std::unexpected(plaintext.error());
  const lwe::encoding::FloatCodingContext coding{*context.crt_engine, context.parameters.floating_point_precision,
                                                 kDecimalRadix};
  auto value = lwe::encoding::decode(*plaintext, coding);
  if (!value) return decoding_failed(value.error());
  return *value;
}

std::expected<BigInt, DecryptionError> decrypt_bigint(const SecretContext& context, const sg::Ciphertext& ct) {
  if (!context.crt_engine) return std::unexpected(DecryptionError{MissingCrtEngine{}});
  auto plaintext = decrypt_plaintext(context, ct);
  if (!plaintext) return std::unexpected(plaintext.error());
  // Integer decoding needs only the engine, not the precision, so a float ciphertext comes back as
  // its scaled integer.
  auto cleartext = lwe::encoding::decode(*plaintext, *context.crt_engine);
  if (!cleartext) return decoding_failed(cleartext.error());
  return std::move(cleartext->values[0]);
}

// The context is not used; after the warning, the ciphertext is returned as a copy.
sg::Ciphertext partial_decrypt(const SecretContext& /*context*/, const sg::Ciphertext& ct) {
  log::warning(kLogTarget, "partial decryption is unsupported for now, returning same ciphertext");
  return ct;
}

}  // namespace talix::api::ziruv
