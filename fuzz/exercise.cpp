#include "exercise.hpp"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "api/ziruv/context_form.hpp"
#include "api/ziruv/encryption.hpp"
#include "api/ziruv/evaluation.hpp"
#include "cypher/small_glwe/ciphertext_form.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/float.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/signed.hpp"
#include "log/log.hpp"

namespace talix::fuzz {
namespace {

namespace sg = cypher::small_glwe;
namespace lwe = cypher::small_glwe::crt_1d_lwe;
namespace ziruv = api::ziruv;

// The divisors of div_by_scalar: a positive one, and a negative one that also multiplies by em1.
constexpr double kDivisors[] = {3.0, -0.25};

[[noreturn]] void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "broken expectation: %.*s %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

void expect(bool holds, std::string_view what) {
  if (!holds) fail(what);
}

// Admits every record and drops it.
class DiscardingSink final : public log::Sink {
 public:
  bool enabled(log::Level, std::string_view) override { return true; }
  void write(log::Level, std::string_view, std::string_view) override {}
};

// A context made by the core itself, and ciphertexts it encrypted: 7, -3 and 1.25.
struct Genuine {
  ziruv::SecretContext secret;
  std::vector<sg::Ciphertext> ciphertexts;
};

Genuine make_genuine() {
  auto secret = ziruv::new_with_bits(ziruv::SecurityLevel::Bits128);
  if (!secret) fail("a new secret context:", ziruv::display(secret.error()));
  std::vector<sg::Ciphertext> ciphertexts;
  for (auto encrypted : {ziruv::encrypt(*secret, BigInt(7)), ziruv::encrypt(*secret, BigInt::from_i64(-3)),
                         ziruv::encrypt(*secret, 1.25)}) {
    if (!encrypted) fail("a genuine encryption:", ziruv::display(encrypted.error()));
    ciphertexts.push_back(std::move(*encrypted));
  }
  return Genuine{std::move(*secret), std::move(ciphertexts)};
}

const Genuine& genuine() {
  static const Genuine value = make_genuine();
  return value;
}

// The document read back from a form the core wrote; a refusal is a broken round trip.
template <class Read, class Form>
auto read_back(Read read, const Form& form, std::string_view what) {
  auto again = read(form);
  if (!again) fail(what, again.error().message);
  return std::move(*again);
}

void round_trip(const sg::Ciphertext& ct) {
  const std::string json = sg::ciphertext_to_json(ct);
  expect(read_back(sg::ciphertext_from_json, json, "ciphertext JSON refused:") == ct, "ciphertext JSON changed it");
  const std::vector<std::uint8_t> bytes = sg::ciphertext_to_bytes(ct);
  expect(read_back(sg::ciphertext_from_bytes, bytes, "ciphertext bytes refused:") == ct,
         "ciphertext bytes changed it");
}

// A context's two forms as plain values: a secret context's come in wiping buffers, which the
// comparisons below need not keep.
template <class Context>
std::string json_of(const Context& context) {
  const auto written = ziruv::context_to_json(context);
  return {written.begin(), written.end()};
}

template <class Context>
std::vector<std::uint8_t> bytes_of(const Context& context) {
  const auto written = ziruv::context_to_bytes(context);
  return {written.begin(), written.end()};
}

// Contexts have no equality: both forms written from either copy must be the ones first written.
template <class Context, class FromJson, class FromBytes>
void round_trip(const Context& context, FromJson from_json, FromBytes from_bytes) {
  const std::string json = json_of(context);
  const std::vector<std::uint8_t> bytes = bytes_of(context);
  const Context from_text = read_back(from_json, json, "context JSON refused:");
  expect(json_of(from_text) == json, "context JSON changed the JSON");
  expect(bytes_of(from_text) == bytes, "context JSON changed the bytes");
  const Context from_binary = read_back(from_bytes, bytes, "context bytes refused:");
  expect(json_of(from_binary) == json, "context bytes changed the JSON");
  expect(bytes_of(from_binary) == bytes, "context bytes changed the bytes");
}

// Decrypts ct both ways; any outcome but a crash is fine for forged material. Where the context
// decrypts through the first residue, the values and failures are those of the general path.
void decrypt_checked(const ziruv::SecretContext& decryptor, const sg::Ciphertext& ct) {
  const auto integer = ziruv::decrypt_bigint(decryptor, ct);
  const auto real = ziruv::decrypt_double(decryptor, ct);
  if (!decryptor.first_residue_key) return;
  const auto plaintext = lwe::decrypt(decryptor.parameters, decryptor.encryption_key.secret_key.s, ct);
  expect(plaintext.has_value() == integer.has_value() && plaintext.has_value() == real.has_value(),
         "the first-residue decryption fails where the general one does not, or the other way round");
  if (!plaintext) return;
  const auto general_integer = lwe::encoding::decode(*plaintext, *decryptor.crt_engine);
  expect(general_integer && *integer == general_integer->values[0], "the first-residue integer differs");
  const lwe::encoding::FloatCodingContext coding{*decryptor.crt_engine, decryptor.parameters.floating_point_precision,
                                                 ziruv::kDecimalRadix};
  const auto general_real = lwe::encoding::decode(*plaintext, coding);
  expect(general_real && std::bit_cast<std::uint64_t>(*real) == std::bit_cast<std::uint64_t>(*general_real),
         "the first-residue double differs");
}

// Decrypts the result, if any.
template <class Error>
void decrypt(const ziruv::SecretContext& decryptor, const std::expected<sg::Ciphertext, Error>& result) {
  if (result) decrypt_checked(decryptor, *result);
}

using Pair = std::pair<const sg::Ciphertext*, const sg::Ciphertext*>;

// Each operand decrypted and divided, and each pair added, subtracted and multiplied (in that
// order of operands), every result decrypted by decryptor.
template <class Context>
void operate(const Context& context, const std::vector<const sg::Ciphertext*>& operands,
             const std::vector<Pair>& pairs, const ziruv::SecretContext& decryptor) {
  for (const sg::Ciphertext* a : operands) {
    decrypt_checked(decryptor, *a);
    for (const double divisor : kDivisors) decrypt(decryptor, ziruv::div_by_scalar(context, *a, divisor));
  }
  for (const auto& [a, b] : pairs) {
    decrypt(decryptor, ziruv::sum(context, *a, *b));
    decrypt(decryptor, ziruv::sub(context, *a, *b));
    decrypt(decryptor, ziruv::mul(context, *a, *b));
  }
}

// Every operand with itself and with the next one (the last with the first).
std::vector<Pair> neighbours(const std::vector<const sg::Ciphertext*>& operands) {
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    pairs.emplace_back(operands[i], operands[i]);
    pairs.emplace_back(operands[i], operands[(i + 1) % operands.size()]);
  }
  return pairs;
}

// The operands for a context: its own public encryptions and the genuine ciphertexts.
std::vector<const sg::Ciphertext*> operands_for(const lwe::PublicKeys& keys) {
  std::vector<const sg::Ciphertext*> operands{&keys.e1, &keys.em1};
  for (const sg::Ciphertext& ct : genuine().ciphertexts) operands.push_back(&ct);
  return operands;
}

}  // namespace

void exercise(const sg::Ciphertext& ct) {
  round_trip(ct);
  const ziruv::SecretContext& secret = genuine().secret;
  // A difference with itself is a zero ciphertext whatever ct holds; it must decrypt as 0.
  if (const auto zero = ziruv::sub(secret, ct, ct)) {
    if (const auto value = ziruv::decrypt_bigint(secret, *zero)) expect(*value == 0, "ct - ct is not 0");
  }
  // The genuine operands were tried once and for all: only the pairs with ct are new.
  std::vector<Pair> pairs{{&ct, &ct}};
  for (const sg::Ciphertext& own : genuine().ciphertexts) {
    pairs.emplace_back(&ct, &own);
    pairs.emplace_back(&own, &ct);
  }
  operate(secret, {&ct}, pairs, secret);
  (void)ziruv::partial_decrypt(secret, ct);
}

void exercise(const ziruv::PublicContext& context) {
  round_trip(context, ziruv::public_context_from_json, ziruv::public_context_from_bytes);
  std::vector<const sg::Ciphertext*> operands = operands_for(context.public_keys);
  operands.push_back(&context.encryption_key.e1);
  operands.push_back(&context.encryption_key.em1);
  operate(context, operands, neighbours(operands), genuine().secret);
}

void exercise(const ziruv::SecretContext& context) {
  round_trip(context, ziruv::secret_context_from_json, ziruv::secret_context_from_bytes);
  std::vector<sg::Ciphertext> encrypted;
  for (auto ct : {ziruv::encrypt(context, BigInt(7)), ziruv::encrypt(context, BigInt::from_i64(-3)),
                  ziruv::encrypt(context, 1.25)}) {
    if (ct) encrypted.push_back(std::move(*ct));
  }
  std::vector<const sg::Ciphertext*> operands = operands_for(context.public_keys);
  for (const sg::Ciphertext& ct : encrypted) operands.push_back(&ct);
  operate(context, operands, neighbours(operands), context);
  if (auto clone = ziruv::try_clone(context)) {
    if (const auto public_context = ziruv::to_public(std::move(*clone))) {
      round_trip(*public_context, ziruv::public_context_from_json, ziruv::public_context_from_bytes);
    }
  }
}

}  // namespace talix::fuzz

// Runs once before the first input: makes the genuine context, and turns every record on so that
// their texts are made as in a program that logs.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  static talix::fuzz::DiscardingSink sink;
  talix::log::install(&sink, talix::log::Level::Trace);
  (void)talix::fuzz::genuine();
  return 0;
}
