#pragma once
// The contexts: the one object through which callers use the scheme. A secret context owns the
// secret key and can encrypt and decrypt; a public context can only compute on ciphertexts.

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "api/ziruv/api_error.hpp"
#include "cypher/small_glwe/crt.hpp"
#include "cypher/small_glwe/crt_1d_lwe/cypher.hpp"
#include "cypher/small_glwe/crt_1d_lwe/parameters.hpp"
#include "cypher/small_glwe/crt_1d_lwe/public_keys.hpp"
#include "cypher/small_glwe/relin_key.hpp"
#include "cypher/small_glwe/secret_key.hpp"

namespace talix::api::ziruv {

namespace sg = cypher::small_glwe;
namespace lwe = cypher::small_glwe::crt_1d_lwe;

struct Secret {};
struct Public {};

// A secret context's encryption key: the secret key and the shadow prime B kept beside it.
struct SecretEncryptionKey {
  sg::SecretKey secret_key;
  BigUint shadow;
  friend bool operator==(const SecretEncryptionKey&, const SecretEncryptionKey&) = default;
};

template <class Marker>
struct EncryptionKeyOf;
template <>
struct EncryptionKeyOf<Secret> {
  using type = SecretEncryptionKey;
};
template <>
struct EncryptionKeyOf<Public> {
  using type = lwe::PublicKeys;
};

// A secret context's shortcut to decryption modulo p1 (absent where it does not apply); a public
// context has none.
template <class Marker>
struct FirstResidueKeyOf {
  using type = std::monostate;
};
template <>
struct FirstResidueKeyOf<Secret> {
  using type = std::optional<lwe::FirstResidueKey>;
};

// Decided once, when the context is made: the members it depends on (the parameters' delta and
// modulus, the key, the engine) are never replaced afterwards.
[[nodiscard]] std::optional<lwe::FirstResidueKey> first_residue_key_of(const lwe::Parameters& parameters,
                                                                      const SecretEncryptionKey& key,
                                                                      const std::optional<sg::CrtEngine>& engine);
[[nodiscard]] inline std::monostate first_residue_key_of(const lwe::Parameters&, const lwe::PublicKeys&,
                                                         const std::optional<sg::CrtEngine>&) {
  return {};
}

// Members in their stored order, then what is held in memory only: the engine (rebuilt from the
// basis) and the first-residue key (derived from the key, wiped with it).
// Copying a context would share its random generator: use try_clone instead.
template <class Marker>
struct Context {
  lwe::Parameters parameters;
  typename EncryptionKeyOf<Marker>::type encryption_key;
  std::optional<sg::CrtBasis> crt_basis;
  lwe::PublicKeys public_keys;
  sg::RelinKey relin_key;
  std::optional<sg::CrtEngine> crt_engine;
  [[no_unique_address]] typename FirstResidueKeyOf<Marker>::type first_residue_key;

  Context(lwe::Parameters parameters_, typename EncryptionKeyOf<Marker>::type encryption_key_,
          std::optional<sg::CrtBasis> crt_basis_, lwe::PublicKeys public_keys_, sg::RelinKey relin_key_,
          std::optional<sg::CrtEngine> crt_engine_)
      : parameters(std::move(parameters_)),
        encryption_key(std::move(encryption_key_)),
        crt_basis(std::move(crt_basis_)),
        public_keys(std::move(public_keys_)),
        relin_key(std::move(relin_key_)),
        crt_engine(std::move(crt_engine_)),
        first_residue_key(first_residue_key_of(parameters, encryption_key, crt_engine)) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  Context(Context&&) noexcept = default;
  Context& operator=(Context&&) noexcept = default;
};

using SecretContext = Context<Secret>;
using PublicContext = Context<Public>;

// The radix of the fixed-point encoding of doubles and of the encryption of 1.0.
inline constexpr std::uint32_t kDecimalRadix = 10;

// The supported security levels; only 128 bits exists.
enum class SecurityLevel { Bits128 };

// The three constants of the 128-bit level: p1 = 2^2048 + 2^217 + 2935, p2 = 2^2048 + 2^593 + 1325,
// and the 1024-bit shadow prime B, parsed from their decimal texts.
struct LevelConstants {
  BigUint p1;
  BigUint p2;
  BigUint shadow;
};
// Parses the constants; MissingPrime if a text does not parse (the fixed texts always do).
[[nodiscard]] std::expected<LevelConstants, ContextCreationError> parse_level_constants(SecurityLevel level);

// A fresh secret context: basis [p1, p2], engine with shadow B, precision 2, new keys.
[[nodiscard]] std::expected<SecretContext, ContextCreationError> new_with_bits(SecurityLevel level);
// Consumes the secret context on every path. A new bundle becomes the encryption key; parameters,
// public keys, relinearisation key and engine move over; the secret key and basis are released.
[[nodiscard]] std::expected<PublicContext, ContextCreationError> to_public(SecretContext&& context);
// A deep copy with a rebuilt engine and fresh parameters (precision 2, new generator).
// Checks in order: MissingCrtBasis, MissingCrtEngine, MissingPrime (engine without shadow).
[[nodiscard]] std::expected<SecretContext, ContextCreationError> try_clone(const SecretContext& context);
// Rebuilds the engine of a stored secret context from its basis and shadow prime.
[[nodiscard]] std::expected<sg::CrtEngine, lwe::ParametersError> gen_crt_engine(const sg::CrtBasis& basis,
                                                                               const SecretEncryptionKey& key);

}  // namespace talix::api::ziruv
