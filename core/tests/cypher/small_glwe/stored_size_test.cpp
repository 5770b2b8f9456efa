/*
 * Tests the size limits applied when numbers are read back from stored contexts and ciphertexts.
 * oversize_error turns a value whose bit length exceeds its kind's limit into a refusal text. The
 * tests enlarge one field of a small secret context at a time and require both the JSON reader and
 * the byte reader to refuse it with that text; the JSON reader also appends a position. Other
 * tests read a ciphertext alone at and just above the residue limit, and read contexts holding
 * numbers of millions of bits.
 */
#include "cypher/small_glwe/stored_size.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "api/ziruv/context.hpp"
#include "api/ziruv/context_form.hpp"
#include "cypher/small_glwe/ciphertext_form.hpp"

namespace talix::cypher::small_glwe {
namespace {

namespace api = talix::api::ziruv;

// A small secret context (basis 3 and 5, shadow 7), whose fields the tests below enlarge one at a time.
constexpr std::string_view kSecretJson =
    R"({"parameters":{"dg":1,"d":[1],"q":[105],"fp":2,"random":{"_phantom":null},"ten":[10],"enc_of_1":null},)"
    R"("encryption_key":[{"s":[[4],[]]},[7]],"crt_basis":[[3],[5]],)"
    R"("public_keys":{"p":null,"ep":null,"e1":{"dg":1,"bm":[[1],[2]],"lv":2},"epo":null,"em1":{"dg":1,"bm":[[3],[4]],"lv":null}},)"
    R"("relin_key":{"k":{"dg":1,"bm":[[5],[]],"lv":null}}})";

// 2^bits - 1: exactly `bits` bits, all set.
BigUint of_bits(std::size_t bits) { return BigInt::pow(2, bits) - BigUint(1); }

// The message without the JSON reader's " at line L column C".
std::string without_position(const std::string& message) { return message.substr(0, message.rfind(" at line ")); }

// Each kind has its own limit. Zero and a value of exactly max_bits bits pass, and one more bit
// yields a refusal naming the kind and both bit counts.
TEST(StoredSize, RefusesValuesAboveTheirKindsSizeWithTheReadersText) {
  const struct {
    StoredSize kind;
    std::size_t max_bits;
    std::string_view refusal;
    const char* why;
  } kCases[] = {
      {StoredSize::Modulus, 20480, "invalid value: modulus of 20481 bits, expected an integer of at most 20480 bits",
       "four times the 5120-bit modulus"},
      {StoredSize::Prime, 8196, "invalid value: prime of 8197 bits, expected an integer of at most 8196 bits",
       "four times a 2049-bit prime"},
      {StoredSize::Residue, 20480, "invalid value: residue of 20481 bits, expected an integer of at most 20480 bits",
       "residues live below the modulus"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(oversize_error(BigUint(), c.kind).has_value());
    EXPECT_FALSE(oversize_error(of_bits(c.max_bits), c.kind).has_value());
    EXPECT_EQ(oversize_error(of_bits(c.max_bits + 1), c.kind), std::string(c.refusal));
  }
}

// Each case parses kSecretJson, enlarges one field, writes the context with both writers (which
// accept it) and reads it back. The refusal must come from the JSON reader and the byte reader
// alike.
TEST(StoredSize, EveryReaderRefusesAnOversizedFieldInBothForms) {
  // One bit over the residue limit, shared by every residue case.
  const BigUint big_residue = of_bits(kMaxResidueBits + 1);
  const struct {
    std::function<void(api::SecretContext&)> enlarge;
    std::string_view refusal;
    const char* why;
  } kCases[] = {
      {[](auto& c) { c.parameters.modulus = of_bits(kMaxModulusBits + 1); },
       "invalid value: modulus of 20481 bits, expected an integer of at most 20480 bits", "parameters q"},
      {[&](auto& c) { c.parameters.delta = big_residue; },
       "invalid value: residue of 20481 bits, expected an integer of at most 20480 bits", "parameters d"},
      {[&](auto& c) { c.parameters.ten = big_residue; },
       "invalid value: residue of 20481 bits, expected an integer of at most 20480 bits", "parameters ten"},
      {[&](auto& c) { c.encryption_key.secret_key.s[1] = big_residue; },
       "invalid value: residue of 20481 bits, expected an integer of at most 20480 bits", "secret key"},
      {[](auto& c) { c.encryption_key.shadow = of_bits(kMaxPrimeBits + 1); },
       "invalid value: prime of 8197 bits, expected an integer of at most 8196 bits", "shadow prime"},
      {[](auto& c) { c.crt_basis->primes[1] = of_bits(kMaxPrimeBits + 1); },
       "invalid value: prime of 8197 bits, expected an integer of at most 8196 bits", "CRT basis"},
      {[&](auto& c) { c.public_keys.p = PublicKey{{BigUint(1), big_residue}}; },
       "invalid value: residue of 20481 bits, expected an integer of at most 20480 bits", "public key"},
      {[&](auto& c) { c.public_keys.em1.bm[0] = big_residue; },
       "invalid value: residue of 20481 bits, expected an integer of at most 20480 bits", "ciphertext of a bundle"},
      {[&](auto& c) { c.relin_key.k.bm[1] = big_residue; },
       "invalid value: residue of 20481 bits, expected an integer of at most 20480 bits", "relinearisation key"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    // A fresh context per case, so only one field is oversized at a time.
    auto context = api::secret_context_from_json(kSecretJson);
    ASSERT_TRUE(context.has_value());
    c.enlarge(*context);
    const auto from_json = api::secret_context_from_json(forms::view_of(api::context_to_json(*context)));
    ASSERT_FALSE(from_json.has_value());
    // The JSON message ends with a position, which is cut off before comparing. The byte reader's
    // message has none and is compared whole.
    EXPECT_EQ(without_position(from_json.error().message), c.refusal);
    const auto from_bytes = api::secret_context_from_bytes(api::context_to_bytes(*context));
    ASSERT_FALSE(from_bytes.has_value());
    EXPECT_EQ(from_bytes.error().message, c.refusal);
  }
}

// A residue of exactly kMaxResidueBits round-trips unchanged through both forms, while one bit
// more in the second component is refused.
TEST(StoredSize, ACiphertextReadAloneIsBoundedToo) {
  const Ciphertext at_limit{Degree{1}, {of_bits(kMaxResidueBits), BigUint(1)}, 2};
  EXPECT_EQ(ciphertext_from_json(ciphertext_to_json(at_limit)), at_limit);
  EXPECT_EQ(ciphertext_from_bytes(ciphertext_to_bytes(at_limit)), at_limit);

  const Ciphertext oversized{Degree{1}, {BigUint(1), of_bits(kMaxResidueBits + 1)}, 2};
  const std::string refusal = "invalid value: residue of 20481 bits, expected an integer of at most 20480 bits";
  const auto from_json = ciphertext_from_json(ciphertext_to_json(oversized));
  ASSERT_FALSE(from_json.has_value());
  // The position is just after the pair that holds the refused residue.
  const std::size_t after_pair = ciphertext_to_json(oversized).rfind(']') + 1;
  // after_pair is the 0-based index just past the last ']', and adding 1 gives the 1-based column
  // the reader reports.
  EXPECT_EQ(from_json.error().message, refusal + " at line 1 column " + std::to_string(after_pair + 1));
  const auto from_bytes = ciphertext_from_bytes(ciphertext_to_bytes(oversized));
  ASSERT_FALSE(from_bytes.has_value());
  EXPECT_EQ(from_bytes.error().message, refusal);
}

// Starting from a real 128-bit context, numbers far beyond the limits are written and then read
// back. Each refusal states the full bit count: 32 · 250,000 = 8,000,000 for the modulus and 2^22
// = 4,194,304 for each basis entry.
TEST(StoredSize, ForgedContextsWithHugeNumbersAreRefused) {
  auto secret = api::new_with_bits(api::SecurityLevel::Bits128);
  ASSERT_TRUE(secret.has_value());

  // A public context whose modulus has 250,000 digits (a million bytes).
  auto copy = api::try_clone(*secret);
  ASSERT_TRUE(copy.has_value());
  // to_public receives the clone by move, so secret stays whole for the second half.
  auto forged_public = api::to_public(std::move(*copy));
  ASSERT_TRUE(forged_public.has_value());
  forged_public->parameters.modulus = of_bits(32 * 250000);
  const std::string modulus_refusal =
      "invalid value: modulus of 8000000 bits, expected an integer of at most 20480 bits";
  const auto public_from_json = api::public_context_from_json(api::context_to_json(*forged_public));
  ASSERT_FALSE(public_from_json.has_value());
  EXPECT_EQ(without_position(public_from_json.error().message), modulus_refusal);
  const auto public_from_bytes = api::public_context_from_bytes(api::context_to_bytes(*forged_public));
  ASSERT_FALSE(public_from_bytes.has_value());
  EXPECT_EQ(public_from_bytes.error().message, modulus_refusal);

  // A secret context whose CRT basis is two 4-Mbit numbers.
  const BigUint four_mbit = of_bits(std::size_t{1} << 22);
  // The two entries differ by 2, so the basis holds distinct values; both exceed the prime limit.
  secret->crt_basis = CrtBasis{{four_mbit, four_mbit - BigUint(2)}};
  const std::string basis_refusal = "invalid value: prime of 4194304 bits, expected an integer of at most 8196 bits";
  const auto secret_from_json = api::secret_context_from_json(forms::view_of(api::context_to_json(*secret)));
  ASSERT_FALSE(secret_from_json.has_value());
  EXPECT_EQ(without_position(secret_from_json.error().message), basis_refusal);
  const auto secret_from_bytes = api::secret_context_from_bytes(api::context_to_bytes(*secret));
  ASSERT_FALSE(secret_from_bytes.has_value());
  EXPECT_EQ(secret_from_bytes.error().message, basis_refusal);
}

}  // namespace
}  // namespace talix::cypher::small_glwe
