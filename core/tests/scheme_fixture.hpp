#pragma once
// Shared setup for the scheme tests: the 128-bit basis and shadow, seeded parameters, key material,
// encryption of plain numbers and a log sink that records what it is given.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bigint/bigint.hpp"
#include "recording_sink.hpp"
#include "cypher/small_glwe/crt.hpp"
#include "cypher/small_glwe/crt_1d_lwe/cypher.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/float.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/signed.hpp"
#include "cypher/small_glwe/crt_1d_lwe/key_generation.hpp"
#include "cypher/small_glwe/crt_1d_lwe/parameters.hpp"
#include "cypher/small_glwe/random.hpp"
#include "fault/fault.hpp"
#include "log/log.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe::scheme_fixture {

inline constexpr std::uint64_t kMaxLevel = UINT64_MAX;
inline constexpr std::uint32_t kRadix = 10;

// The 1024-bit shadow prime of the 128-bit level.
inline const BigUint& shadow_prime() {
  static const BigUint value = *BigUint::from_decimal(
      "170154366828665079503315635359566390626153860097410117673698414542663355444709893966571750073322692712277666971"
      "313348160841835991041384679700511912064982526249529596585220499141442747333138443745082395711957231040341599508"
      "490720584345044145678716964326909852653412051765274781142172235546768485104821112642811");
  return value;
}

inline const BigUint& p1() {
  static const BigUint value = BigUint::pow(2, 2048) + BigUint::pow(2, 217) + BigUint(2935);
  return value;
}

inline const BigUint& p2() {
  static const BigUint value = BigUint::pow(2, 2048) + BigUint::pow(2, 593) + BigUint(1325);
  return value;
}

// Built once: the inverses cost an extended Euclid over 2049-bit numbers.
inline const CrtEngine& engine() {
  static const CrtEngine value = *CrtEngine::new_maybe_shadow(CrtBasis{{p1(), p2()}}, shadow_prime());
  return value;
}

// The 32-byte seed whose first byte is `tag` and whose other bytes are zero.
inline std::array<std::uint8_t, 32> seed(std::uint8_t tag) {
  std::array<std::uint8_t, 32> bytes{};
  bytes[0] = tag;
  return bytes;
}

// Parameters over the engine's full modulus with a generator seeded by `tag`.
inline Parameters seeded_parameters(std::uint8_t tag = 1) {
  auto parameters = Parameters::new_with_random(engine().full_modulus(), SimpleRandomGenerator::from_seed(seed(tag)));
  EXPECT_TRUE(parameters.has_value());
  return std::move(*parameters);
}

struct Keys {
  SecretKey secret;
  RelinKey relin;
  PublicKeys public_keys;
};

// The key material in the order context creation makes it.
inline Keys make_keys(const Parameters& parameters) {
  auto secret = secret_key_from_parameters(parameters);
  EXPECT_TRUE(secret.has_value());
  auto relin = relin_key_from_parameters(parameters, engine(), *secret);
  EXPECT_TRUE(relin.has_value());
  auto public_keys = generate_public_keys(parameters, engine(), shadow_prime(), *secret, kRadix);
  EXPECT_TRUE(public_keys.has_value());
  return Keys{std::move(*secret), std::move(*relin), std::move(*public_keys)};
}

inline Ciphertext encrypt_plaintext(const Parameters& parameters, const SecretKey& secret, const Plaintext& plaintext) {
  auto ct = encrypt(parameters, engine(), EncryptionKey{secret.s, shadow_prime()}, plaintext);
  EXPECT_TRUE(ct.has_value());
  return std::move(*ct);
}

// x at `precision` fraction digits.
inline Ciphertext encrypt_float(const Parameters& parameters, const SecretKey& secret, double x,
                                std::uint64_t precision) {
  auto plaintext = encoding::encode(x, encoding::FloatCodingContext{engine(), precision, kRadix});
  EXPECT_TRUE(plaintext.has_value());
  return encrypt_plaintext(parameters, secret, *plaintext);
}

// An integer ciphertext (level absent).
inline Ciphertext encrypt_integer(const Parameters& parameters, const SecretKey& secret, std::int64_t v) {
  auto plaintext = encoding::encode(Cleartext{{BigInt::from_i64(v), BigInt()}}, engine());
  EXPECT_TRUE(plaintext.has_value());
  return encrypt_plaintext(parameters, secret, *plaintext);
}

inline double decrypt_float(const Parameters& parameters, const SecretKey& secret, const Ciphertext& ct) {
  auto plaintext = decrypt(parameters, secret.s, ct);
  EXPECT_TRUE(plaintext.has_value());
  auto value = encoding::decode(*plaintext, encoding::FloatCodingContext{engine(), 0, kRadix});
  EXPECT_TRUE(value.has_value());
  return *value;
}

inline BigInt decrypt_integer(const Parameters& parameters, const SecretKey& secret, const Ciphertext& ct) {
  auto plaintext = decrypt(parameters, secret.s, ct);
  EXPECT_TRUE(plaintext.has_value());
  auto value = encoding::decode(*plaintext, engine());
  EXPECT_TRUE(value.has_value());
  return value->values[0];
}

// The shared recording sink of the tests, under the names these tests use.
using LogRecord = log::Record;
using log::RecordingSink;

}  // namespace talix::cypher::small_glwe::crt_1d_lwe::scheme_fixture
