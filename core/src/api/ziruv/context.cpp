/*
 * Builds, converts and copies contexts. new_with_bits parses the level's constants, then makes the
 * CRT engine, random parameters, secret key, relinearisation key and public keys in that order,
 * each step using earlier ones, and it returns the first failure as the matching
 * ContextCreationError alternative. to_public consumes a secret context and moves its parts into a
 * public one. try_clone copies the keys but rebuilds the engine and parameters. gen_crt_engine
 * rebuilds the engine of a stored secret context.
 */
#include "api/ziruv/context.hpp"

#include <string_view>
#include <utility>

#include "cypher/small_glwe/crt_1d_lwe/key_generation.hpp"
#include "cypher/small_glwe/random.hpp"

namespace talix::api::ziruv {

namespace {

// The constants of the 128-bit level as decimal text: p1 = 2^2048 + 2^217 + 2935,
// p2 = 2^2048 + 2^593 + 1325, and the 1024-bit shadow prime B.
constexpr std::string_view kP1Text =
    "32317006071311007300714876688669951960444102669715484032130345427524655138867890893197201411522913463688717960"
    "92189801949411955915049092109508815238644828312063087736730099609175019775038965210679605763838406756827679221"
    "86426197561618380943384761704705816458520363050428875758915410658086075523991239303855219143333896683424206849"
    "74786564569494856176035326322058077805659331026192708460314150258592864177116725943603718461857357598351152301"
    "64590440369761323328723122712568471082020972515710172693132346967854258065669793504599726835299863821552516638"
    "9647960126939249806625440700685819469589938384356951833568218188663";
constexpr std::string_view kP2Text =
    "32317006071311007300714876688669951960444102669715484032130345427524655138867890893197201411522913463688717960"
    "92189801949411955915049092109508815238644828312063087736730099609175019775038965210679605763838406756827679221"
    "86426197561618380943384761704705816458520363050428875758915410658086075523991239303855219143333896683424206849"
    "74786564569494856176035326322058077805659331026192708460314150258592864177116725943603718461857357598351152334"
    "06399478558037072166541766221288120310494591455114000814739635788676766982004282879370858825224703109207115554"
    "0224751031064253209884099238184688246467489498721336450133889385773";
constexpr std::string_view kShadowText =
    "17015436682866507950331563535956639062615386009741011767369841454266335544470989396657175007332269271227766697"
    "13133481608418359910413846797005119120649825262495295965852204991414427473331384437450823957119572310403415995"
    "08490720584345044145678716964326909852653412051765274781142172235546768485104821112642811";


// Wraps one alternative into the variant and then into std::unexpected, so each failing return
// names only its alternative and still converts to any std::expected whose error type is
// ContextCreationError.
template <class T>
std::unexpected<ContextCreationError> fail(T alternative) {
  return std::unexpected(ContextCreationError{std::move(alternative)});
}

}  // namespace

std::optional<lwe::FirstResidueKey> first_residue_key_of(const lwe::Parameters& parameters,
                                                        const SecretEncryptionKey& key,
                                                        const std::optional<sg::CrtEngine>& engine) {
  // Without an engine there is no first prime to take, so the context holds no first-residue key.
  if (!engine) return std::nullopt;
  return lwe::first_residue_key(parameters, sg::first_prime(*engine), key.secret_key.s);
}

std::expected<LevelConstants, ContextCreationError> parse_level_constants(SecurityLevel level) {
  // An unsupported level is reported as MissingPrime, the same alternative as a constant that
  // fails to parse.
  if (level != SecurityLevel::Bits128) return fail(error::Flag<"MissingPrime">{});
  auto p1 = BigUint::from_decimal(kP1Text);
  auto p2 = BigUint::from_decimal(kP2Text);
  auto shadow = BigUint::from_decimal(kShadowText);
  if (!p1 || !p2 || !shadow) return fail(error::Flag<"MissingPrime">{});
  return LevelConstants{std::move(*p1), std::move(*p2), std::move(*shadow)};
}

std::expected<SecretContext, ContextCreationError> new_with_bits(SecurityLevel level) {
  auto constants = parse_level_constants(level);
  if (!constants) return std::unexpected(constants.error());
  // The basis takes copies of p1 and p2. The shadow stays in constants until the public keys have
  // used it, then moves into the encryption key.
  sg::CrtBasis basis{{constants->p1, constants->p2}};

  auto engine = sg::CrtEngine::new_maybe_shadow(basis, constants->shadow);
  if (!engine) return fail(error::Wrapped<"CrtEngineGeneration", sg::CrtEngineError>{engine.error()});

  // The parameters are sized by the engine's full modulus and get their own generator seeded from
  // entropy, so each new context has its own.
  auto parameters = lwe::Parameters::new_with_random(engine->full_modulus(), sg::SimpleRandomGenerator::from_entropy());
  if (!parameters) return fail(error::Wrapped<"ParametersCreation", lwe::ParametersError>{parameters.error()});

  auto secret = lwe::secret_key_from_parameters(*parameters);
  if (!secret) return fail(error::Wrapped<"SecretKeyCreation", lwe::SecretKeyGenError>{secret.error()});

  auto relin = lwe::relin_key_from_parameters(*parameters, *engine, *secret);
  if (!relin) return fail(error::Wrapped<"RelinKeyGeneration", lwe::RelinKeyGenError>{relin.error()});

  // Public keys use the shadow prime and radix 10, the same radix that to_public passes when it
  // regenerates them.
  auto public_keys = lwe::generate_public_keys(*parameters, *engine, constants->shadow, *secret, kDecimalRadix);
  if (!public_keys) return fail(error::Wrapped<"PublicKeysGeneration", lwe::PublicKeysGenError>{public_keys.error()});

  // The constructor derives the first-residue key from these moved parts; the engine is present
  // here, so the key is derived from its first prime.
  return SecretContext(std::move(*parameters), SecretEncryptionKey{std::move(*secret), std::move(constants->shadow)},
                       std::move(basis), std::move(*public_keys), std::move(*relin), std::move(*engine));
}

std::expected<PublicContext, ContextCreationError> to_public(SecretContext&& context) {
  // Taken over here so that the caller's context is released on every path, failures included.
  SecretContext owned = std::move(context);
  // Returning here still destroys owned at scope exit, so the caller's context is consumed even
  // when no public context results.
  if (!owned.crt_engine) return fail(error::Flag<"MissingCrtEngine">{});

  // A fresh public-key bundle, made from the secret key and the engine's shadow, becomes the
  // public context's encryption key. The secret key itself is released with owned.
  auto bundle = lwe::generate_public_keys(owned.parameters, *owned.crt_engine, owned.crt_engine->shadow(),
                                          owned.encryption_key.secret_key, kDecimalRadix);
  if (!bundle) return fail(error::Wrapped<"PublicKeysGeneration", lwe::PublicKeysGenError>{bundle.error()});

  // The basis is not carried over (nullopt), and a public context's first-residue key is an empty
  // monostate.
  return PublicContext(std::move(owned.parameters), std::move(*bundle), std::nullopt, std::move(owned.public_keys),
                       std::move(owned.relin_key), std::move(owned.crt_engine));
}

std::expected<SecretContext, ContextCreationError> try_clone(const SecretContext& context) {
  if (!context.crt_basis) return fail(error::Flag<"MissingCrtBasis">{});
  if (!context.crt_engine) return fail(error::Flag<"MissingCrtEngine">{});
  // An engine whose shadow is empty is reported as MissingPrime. The three checks run in this
  // order, and only the first that fails is reported.
  if (!context.crt_engine->shadow()) return fail(error::Flag<"MissingPrime">{});

  auto engine = sg::CrtEngine::new_maybe_shadow(*context.crt_basis, context.crt_engine->shadow());
  if (!engine) return fail(error::Wrapped<"CrtEngineGeneration", sg::CrtEngineError>{engine.error()});

  // Fresh parameters, not copies: the clone has its own generator and the default precision.
  auto parameters = lwe::Parameters::new_with_random(engine->full_modulus(), sg::SimpleRandomGenerator::from_entropy());
  if (!parameters) return fail(error::Wrapped<"ParametersCreation", lwe::ParametersError>{parameters.error()});

  // The key, basis, public keys and relinearisation key are copied from the source, which is left
  // unchanged. Only the engine and parameters are new.
  return SecretContext(std::move(*parameters), context.encryption_key, context.crt_basis, context.public_keys,
                       context.relin_key, std::move(*engine));
}

std::expected<sg::CrtEngine, lwe::ParametersError> gen_crt_engine(const sg::CrtBasis& basis,
                                                                  const SecretEncryptionKey& key) {
  auto engine = sg::CrtEngine::new_maybe_shadow(basis, key.shadow);
  if (!engine) {
    // A failed rebuild is reported as a ParametersError holding CrtEngineCreation, not as a
    // ContextCreationError, to match this function's error type.
    return std::unexpected(lwe::ParametersError{error::Wrapped<"CrtEngineCreation", sg::CrtEngineError>{engine.error()}});
  }
  return std::move(*engine);
}

}  // namespace talix::api::ziruv
