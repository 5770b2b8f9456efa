/*
 * Tests reading and writing secret and public contexts in two forms, a JSON document and a byte
 * layout, through context_to_json, context_to_bytes and the readers
 * secret_context_from_json/_bytes and public_context_from_json/_bytes. Small hand-written
 * documents check exact round trips, which variants the readers accept, and the exact error texts
 * for malformed input. Contexts made by new_with_bits check round trips at full size and that
 * errors about a secret context quote no part of its key. A seeded mutation test and static checks
 * on the output containers complete the set.
 */
#include "api/ziruv/context_form.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace talix::api::ziruv {
namespace {

// A small secret context: basis (3, 5), shadow 7, modulus 105.
constexpr std::string_view kSecretJson =
    R"({"parameters":{"dg":1,"d":[1],"q":[105],"fp":2,"random":{"_phantom":null},"ten":[10],"enc_of_1":null},)"
    R"("encryption_key":[{"s":[[4],[]]},[7]],"crt_basis":[[3],[5]],)"
    R"("public_keys":{"p":null,"ep":null,"e1":{"dg":1,"bm":[[1],[2]],"lv":2},"epo":null,"em1":{"dg":1,"bm":[[3],[4]],"lv":null}},)"
    R"("relin_key":{"k":{"dg":1,"bm":[[5],[]],"lv":null}}})";

// This is the same parameter set in public form: encryption_key holds ciphertexts shaped like
// public_keys in place of the secret key and shadow pair, and crt_basis is null.
constexpr std::string_view kPublicJson =
    R"({"parameters":{"dg":1,"d":[1],"q":[105],"fp":2,"random":{"_phantom":null},"ten":[10],"enc_of_1":null},)"
    R"("encryption_key":{"p":null,"ep":null,"e1":{"dg":1,"bm":[[6],[7]],"lv":2},"epo":null,"em1":{"dg":1,"bm":[[8],[9]],"lv":null}},)"
    R"("crt_basis":null,)"
    R"("public_keys":{"p":null,"ep":null,"e1":{"dg":1,"bm":[[1],[2]],"lv":2},"epo":null,"em1":{"dg":1,"bm":[[3],[4]],"lv":null}},)"
    R"("relin_key":{"k":{"dg":1,"bm":[[5],[]],"lv":null}}})";

// A secret context's two forms as plain values, for comparing: the written ones wipe themselves.
std::string json_of(const SecretContext& context) { return std::string(forms::view_of(context_to_json(context))); }
std::vector<std::uint8_t> bytes_of(const SecretContext& context) {
  // The bytes are copied into a plain vector so that tests can compare them and feed them back to
  // a reader.
  const forms::SecretBytes written = context_to_bytes(context);
  return {written.begin(), written.end()};
}

// The document with the first occurrence of from replaced by to.
std::string changed(std::string_view document, std::string_view from, std::string_view to) {
  std::string out(document);
  const auto at = out.find(from);
  // A missing pattern is reported as a test failure, but the unchanged copy is still returned, so
  // the calling case runs and fails on its own as well.
  if (at == std::string::npos) ADD_FAILURE() << "no " << from;
  else out.replace(at, from.size(), to);
  return out;
}

// Writing back what was read must reproduce the input character for character, which pins down key
// order and how null and absent fields are written.
TEST(ContextForm, SmallDocumentsRoundTripExactly) {
  const auto secret = secret_context_from_json(kSecretJson);
  ASSERT_TRUE(secret.has_value()) << secret.error().message;
  EXPECT_TRUE(secret->crt_engine.has_value());
  // 105 is 3 × 5 × 7, the basis and the shadow together, and equals the document's q.
  EXPECT_EQ(secret->crt_engine->full_modulus(), BigUint(105));
  // The reader also sets the parameters' allocator, which the document does not carry.
  EXPECT_TRUE(secret->parameters.allocator.has_value());
  EXPECT_EQ(json_of(*secret), kSecretJson);
  // The byte form is checked through its JSON rendering and by writing it again, so a difference
  // shows up in a readable form too.
  const std::vector<std::uint8_t> secret_bytes = bytes_of(*secret);
  const auto secret_again = secret_context_from_bytes(secret_bytes);
  ASSERT_TRUE(secret_again.has_value()) << secret_again.error().message;
  EXPECT_EQ(json_of(*secret_again), kSecretJson);
  EXPECT_EQ(bytes_of(*secret_again), secret_bytes);

  const auto public_context = public_context_from_json(kPublicJson);
  ASSERT_TRUE(public_context.has_value()) << public_context.error().message;
  // A public context has no basis, so the reader builds no engine.
  EXPECT_FALSE(public_context->crt_engine.has_value());
  EXPECT_EQ(context_to_json(*public_context), kPublicJson);
  const auto public_bytes = context_to_bytes(*public_context);
  const auto public_again = public_context_from_bytes(public_bytes);
  ASSERT_TRUE(public_again.has_value()) << public_again.error().message;
  EXPECT_EQ(context_to_json(*public_again), kPublicJson);
}

// Every variant must read and then write back as the canonical kSecretJson. A repeated key keeps
// its last value, an array of parameters is written as an object with enc_of_1 null, and any
// random object is written as {"_phantom":null}.
TEST(ContextForm, AcceptsWhatTheHandWrittenReadersAllow) {
  const struct {
    std::string json;
    const char* why;
  } kCases[] = {
      {changed(kSecretJson, R"("relin_key":{"k":{"dg":1,"bm":[[5],[]],"lv":null}})",
               R"("relin_key":{"k":{"dg":1,"bm":[[9],[]],"lv":null}},"relin_key":{"k":{"dg":1,"bm":[[5],[]],"lv":null}})"),
       "repeated relin_key: the last one wins"},
      {changed(kSecretJson, R"("fp":2,)", R"("fp":7,"fp":2,)"), "repeated parameter key"},
      {changed(kSecretJson, R"({"dg":1,"d":[1],"q":[105],"fp":2,"random":{"_phantom":null},"ten":[10],"enc_of_1":null})",
               R"([1,[1],[105],2,[],[10]])"),
       "parameters as an array without enc_of_1"},
      {changed(kSecretJson, R"({"_phantom":null})", R"({"anything":[1,{"x":"y"}]})"), "any random object"},
      {changed(kSecretJson, R"("crt_basis":[[3],[5]],)", ""), "no basis key"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto context = secret_context_from_json(c.json);
    ASSERT_TRUE(context.has_value()) << context.error().message;
    // A document without the crt_basis key reads as having no basis and is written back with
    // crt_basis null, not with the basis it lacked.
    EXPECT_EQ(json_of(*context), c.json.find("crt_basis") == std::string::npos
                                                   ? changed(kSecretJson, R"([[3],[5]])", "null")
                                                   : std::string(kSecretJson));
  }
  // A null basis likewise gives neither a basis nor an engine.
  const auto without_basis = secret_context_from_json(changed(kSecretJson, R"([[3],[5]])", "null"));
  ASSERT_TRUE(without_basis.has_value());
  EXPECT_FALSE(without_basis->crt_basis.has_value());
  EXPECT_FALSE(without_basis->crt_engine.has_value());
}

// Errors from the secret reader leave out the offending value. The public reader quotes it, as in
// `unknown key on parsing: "x"` or integer `5`. An empty digit list ("q":[]) and a list of zeros
// ("d":[0,0]) both read as zero and are refused. A basis that is not coprime, a zero prime or a
// zero shadow fails when the engine is built.
TEST(ContextForm, RefusesMalformedDocumentsWithTheReadersTexts) {
  const struct {
    std::string json;
    bool is_public;
    std::string_view message;
    const char* why;
  } kCases[] = {
      {changed(kSecretJson, R"("crt_basis")", R"("x":1,"crt_basis")"), false, "unknown key on parsing", "unknown context key"},
      {changed(kSecretJson, R"("fp":2,)", R"("fp":2,"x":1,)"), false, "unknown key on parsing", "unknown parameter key"},
      {changed(kPublicJson, R"("fp":2,)", R"("fp":2,"x":1,)"), true, R"(unknown key on parsing: "x")",
       "unknown parameter key, quoted in a public context"},
      {changed(kSecretJson, R"("dg":1,"d")", R"("d")"), false, "missing degree", "no degree"},
      {changed(kSecretJson, R"("d":[1],)", ""), false, "missing delta", "no delta"},
      {changed(kSecretJson, R"("q":[105],)", ""), false, "missing modulus", "no modulus"},
      {changed(kSecretJson, R"("fp":2,)", ""), false, "missing floating_point_precision", "no precision"},
      {changed(kSecretJson, R"("random":{"_phantom":null},)", ""), false, "missing random", "no random"},
      {changed(kSecretJson, R"("ten":[10],)", ""), false, "missing ten", "no ten"},
      {changed(kSecretJson, R"(,"enc_of_1":null)", ""), false, "missing enc_of_1", "no enc_of_1"},
      {changed(kSecretJson, R"({"dg":1,"d":[1],"q":[105],"fp":2,"random":{"_phantom":null},"ten":[10],"enc_of_1":null})",
               R"([1,[1],[105],2])"),
       false, "missing ten", "parameters array of four"},
      {changed(kSecretJson, R"({"dg":1,"d":[1],"q":[105],"fp":2,"random":{"_phantom":null},"ten":[10],"enc_of_1":null})",
               R"([1,[1],[105],2,{},[10],null,1])"),
       false, "trailing characters", "parameters array of eight"},
      {changed(kSecretJson, R"("random":{"_phantom":null})", R"("random":5)"), false,
       "invalid type: integer, expected anything at all", "random as number"},
      {changed(kPublicJson, R"("random":{"_phantom":null})", R"("random":5)"), true,
       "invalid type: integer `5`, expected anything at all", "random as number, quoted in a public context"},
      {changed(kSecretJson, R"("q":[105])", R"("q":[])"), false,
       "invalid value: zero modulus, expected a non-zero integer", "zero modulus"},
      {changed(kSecretJson, R"("d":[1])", R"("d":[0,0])"), false,
       "invalid value: zero delta, expected a non-zero integer", "zero delta"},
      {changed(kSecretJson, R"("parameters":{"dg")", R"("parameters":7,"x":{"dg")"), false,
       "invalid type: integer, expected struct Parameters", "parameters as number"},
      {changed(kSecretJson, R"("parameters":{"dg":1,"d":[1],"q":[105],"fp":2,"random":{"_phantom":null},"ten":[10],"enc_of_1":null},)", ""),
       false, "missing parameters", "no parameters"},
      {changed(kSecretJson, R"("encryption_key":[{"s":[[4],[]]},[7]],)", ""), false, "missing encryption_key",
       "no encryption key"},
      {changed(kSecretJson, R"([{"s":[[4],[]]},[7]])", R"([{"s":[[4],[]]}])"), false,
       "invalid length 1, expected a tuple of size 2", "encryption key of one"},
      {changed(kSecretJson, R"("public_keys":{"p":null)", R"("x_keys":{"p":null)"), false, "unknown key on parsing",
       "misspelt public keys"},
      {changed(kPublicJson, R"("public_keys":{"p":null,"ep":null,"e1":{"dg":1,"bm":[[1],[2]],"lv":2},"epo":null,"em1":{"dg":1,"bm":[[3],[4]],"lv":null}},)", ""),
       true, "missing public keys", "no public keys"},
      {changed(kSecretJson, R"(,"relin_key":{"k":{"dg":1,"bm":[[5],[]],"lv":null}})", ""), false, "missing relin keys",
       "no relinearisation key"},
      {changed(kSecretJson, R"("e1":{"dg":1,)", R"("e1":{)"), false, "missing field `dg`", "ciphertext without degree"},
      {changed(kSecretJson, R"("ep":null)", R"("ep":{})"), false, "invalid type: map, expected a sequence",
       "ciphertext list as map"},
      {changed(kSecretJson, R"([[3],[5]])", R"([[3],[6]])"), false, "coulde not create CRT engine", "basis not coprime"},
      {changed(kSecretJson, R"([[3],[5]])", R"([[0],[5]])"), false, "coulde not create CRT engine", "zero prime"},
      {changed(kSecretJson, R"([{"s":[[4],[]]},[7]])", R"([{"s":[[4],[]]},[]])"), false, "coulde not create CRT engine",
       "zero shadow"},
      {changed(kPublicJson, R"("crt_basis":null)", R"("crt_basis":[[3],[5]])"), true, "problem generating CRT engine",
       "public context with a basis"},
      {std::string("[") + std::string(kSecretJson) + "]", false, "invalid type: sequence, expected struct Context",
       "context as array"},
      {std::string(kSecretJson) + "}", false, "trailing characters", "extra brace"},
  };
  // Runs the reader that matches is_public and returns its message, or an empty string when
  // reading succeeded, so the loop can fail that case with a plain note.
  const auto read_error = [](const std::string& json, bool is_public) -> std::string {
    if (is_public) {
      const auto context = public_context_from_json(json);
      return context ? std::string() : context.error().message;
    }
    const auto context = secret_context_from_json(json);
    return context ? std::string() : context.error().message;
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::string error = read_error(c.json, c.is_public);
    ASSERT_FALSE(error.empty()) << "read succeeded";
    // Every JSON error ends with " at line L column C"; only the text before that suffix varies
    // between cases.
    EXPECT_TRUE(std::regex_match(error, std::regex(".* at line [0-9]+ column [0-9]+"))) << error;
    // rfind splits at the last " at line ", so the position suffix is cut off even if the message
    // text contained that phrase.
    EXPECT_EQ(error.substr(0, error.rfind(" at line ")), c.message);
  }
}

TEST(ContextForm, RefusesMalformedBytes) {
  // These cases are built by offset arithmetic on the written small secret context. Each integer
  // is an 8-byte count followed by 4 bytes per digit, each scalar is 8 bytes and each optional
  // field starts with a 1-byte tag. random takes no bytes, so enc_of_1_tag is 52.
  const auto secret = secret_context_from_json(kSecretJson);
  ASSERT_TRUE(secret.has_value());
  const std::vector<std::uint8_t> bytes = bytes_of(*secret);
  // Parameters: dg (8), d (8 + 4), q (8 + 4), fp (8), ten (8 + 4), enc_of_1 tag (1).
  const std::size_t enc_of_1_tag = 8 + 12 + 12 + 8 + 12;
  // Keeps dg and d (8 + 12 = 20 bytes), then writes a q count of zero and ends. q is refused as
  // the zero modulus before the early end of the stream is reached.
  std::vector<std::uint8_t> zero_modulus(bytes.begin(), bytes.begin() + 20);
  zero_modulus.insert(zero_modulus.end(), 8, 0);
  auto bad_tag = bytes;
  // An option tag must be 0 or 1; 2 is the smallest invalid value.
  bad_tag[enc_of_1_tag] = 2;
  // Then the secret key (12 + 8), the shadow (12) and the basis (1 + 12 + 12): public_keys's "ep" tag
  // follows its "p" tag. The forged list claims 2^62 ciphertexts; only "e1" (41 bytes) follows.
  const std::size_t ep_tag = enc_of_1_tag + 1 + 20 + 12 + 25 + 1;
  std::vector<std::uint8_t> forged_list(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(ep_tag));
  // With a little-endian count, 0x40 in the highest of its eight bytes is 0x40 × 2^56 = 2^62.
  const std::array<std::uint8_t, 9> present_with_count_2_to_62 = {1, 0, 0, 0, 0, 0, 0, 0, 0x40};
  forged_list.insert(forged_list.end(), present_with_count_2_to_62.begin(), present_with_count_2_to_62.end());
  // In bytes, ep_tag holds the absent ep's 0 tag, so e1 starts one byte later. Its 41 bytes become
  // the forged list's only element.
  const auto e1 = bytes.begin() + static_cast<std::ptrdiff_t>(ep_tag + 1);
  forged_list.insert(forged_list.end(), e1, e1 + 41);
  const struct {
    std::vector<std::uint8_t> bytes;
    std::string_view message;
    const char* why;
  } kCases[] = {
      {{}, "io error: unexpected end of file", "empty"},
      {std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1), "io error: unexpected end of file", "short"},
      {zero_modulus, "invalid value: zero modulus, expected a non-zero integer", "zero modulus"},
      {bad_tag, "tag for enum is not valid, found a byte above 1", "enc_of_1 tag 2"},
      {forged_list, "io error: unexpected end of file", "a list count of 2^62 with one element present"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto context = secret_context_from_bytes(c.bytes);
    ASSERT_FALSE(context.has_value());
    EXPECT_EQ(context.error().message, c.message);
  }
  // A public context that carries a basis is refused when its bytes are read, as in JSON. The
  // basis is set by hand because the public reader yields none.
  auto public_context = public_context_from_json(kPublicJson);
  ASSERT_TRUE(public_context.has_value());
  public_context->crt_basis = sg::CrtBasis{{BigUint(3), BigUint(5)}};
  const auto with_basis = public_context_from_bytes(context_to_bytes(*public_context));
  ASSERT_FALSE(with_basis.has_value());
  EXPECT_EQ(with_basis.error().message, "problem generating CRT engine");

  auto public_bad_tag = context_to_bytes(*public_context_from_json(kPublicJson));
  // The public document has the same parameters, so its enc_of_1 tag sits at the same offset 52.
  public_bad_tag[enc_of_1_tag] = 2;
  const auto public_refused = public_context_from_bytes(public_bad_tag);
  ASSERT_FALSE(public_refused.has_value());
  // As in JSON, the public reader quotes the offending byte, where the secret reader says only "a
  // byte above 1".
  EXPECT_EQ(public_refused.error().message, "tag for enum is not valid, found 2");
}

// The base-2^32 digits of value, least significant first.
std::vector<std::uint32_t> digits32(const BigUint& value) {
  // Each limb is taken as 64 bits and yields its low half and then its high half. The result can
  // end in zero digits beyond digit32_count when the top limb is below 2^32.
  std::vector<std::uint32_t> digits;
  for (const mp_limb_t limb : value.limbs()) {
    digits.push_back(static_cast<std::uint32_t>(limb));
    digits.push_back(static_cast<std::uint32_t>(limb >> 32));
  }
  return digits;
}

// The first key digit (in decimal, as the document writes it) that text contains, if any. Digits
// of fewer than five figures are skipped: they would match line and column numbers by chance.
std::optional<std::string> key_digit_in(std::string_view text, const std::vector<std::uint32_t>& key) {
  for (const std::uint32_t digit : key) {
    const std::string figures = std::to_string(digit);
    if (figures.size() >= 5 && text.find(figures) != std::string_view::npos) return figures;
  }
  return std::nullopt;
}

// Takes the secret key of a fresh 128-bit context and places its decimal digits where the reader
// must refuse them. The error may contain no key digit of five or more figures, and no quote or
// backtick, which would mark a quoted value.
TEST(ContextForm, SecretContextErrorsQuoteNoPartOfTheKey) {
  const auto made = new_with_bits(SecurityLevel::Bits128);
  ASSERT_TRUE(made.has_value());
  const std::vector<std::uint32_t> key = digits32(made->encryption_key.secret_key.s[0]);
  const std::string json = json_of(*made);
  // The key's digit array as written: "s":[[d0,d1,...],[]].
  const std::size_t open = json.find(R"({"s":[[)") + 6;
  const std::size_t close = json.find(']', open) + 1;
  const std::string digits = json.substr(open, close - open);
  const std::string inner = digits.substr(1, digits.size() - 2);
  const std::string first = inner.substr(0, inner.find(','));
  // Each helper copies json before changing it, so every case starts from the unaltered document.
  const auto replaced = [&](std::size_t at, std::size_t length, const std::string& with) {
    return std::string(json).replace(at, length, with);
  };
  // open + 1 is just past '[', so only the text of the first digit is replaced.
  const auto first_digit_as = [&](const std::string& with) { return replaced(open + 1, first.size(), with); };
  const auto key_as = [&](const std::string& with) { return replaced(open, digits.size(), with); };
  const auto field_as = [&](std::string_view field, const std::string& with) {
    std::string out = json;
    // field_as changes only the first occurrence of field; each field used here appears in the
    // made document.
    const std::size_t at = out.find(field);
    return out.replace(at, field.size(), with);
  };
  // The cases give the whole key the wrong shape, give one digit the wrong type or range, put key
  // text after or in place of the document, and move key digits into other fields. Each expected
  // message names only the kind of value and what was expected.
  const struct {
    std::string json;
    std::string_view message;
    const char* why;
  } kCases[] = {
      {key_as('"' + inner + '"'), "invalid type: string, expected a sequence of unsigned 32-bit numbers",
       "the key as a string"},
      {key_as(R"({"k":)" + digits + "}"), "invalid type: map, expected a sequence of unsigned 32-bit numbers",
       "the key as an object"},
      {key_as("true"), "invalid type: boolean, expected a sequence of unsigned 32-bit numbers", "the key as a boolean"},
      {key_as(first), "invalid type: integer, expected a sequence of unsigned 32-bit numbers",
       "the key as its first digit"},
      {key_as(first + ".25"), "invalid type: floating point, expected a sequence of unsigned 32-bit numbers",
       "the key as a float"},
      {first_digit_as(first + ".5"), "invalid type: floating point, expected u32", "a key digit as a float"},
      {first_digit_as(first + "e0"), "invalid type: floating point, expected u32", "a key digit with an exponent"},
      {first_digit_as("-" + first), "invalid value: integer, expected u32", "a negative key digit"},
      {first_digit_as(first + "00000000000"), "invalid value: integer, expected u32", "a key digit above 32 bits"},
      {first_digit_as(first + "000000000000000000000"), "invalid value: integer, expected u32",
       "a key digit above 64 bits"},
      {first_digit_as('"' + first + '"'), "invalid type: string, expected u32", "a key digit as a string"},
      {first_digit_as("[" + first + "]"), "invalid type: sequence, expected u32", "a key digit as a sequence"},
      {json + " " + digits, "trailing characters", "the key after the document"},
      {json + inner, "trailing characters", "key digits after the document"},
      {first, "invalid type: integer, expected struct Context", "a key digit as the document"},
      {'"' + inner + '"', "invalid type: string, expected struct Context", "the key's digits as a string document"},
      {field_as(R"("fp":2,)", R"("fp":2,")" + first + R"(":1,)"), "unknown key on parsing",
       "a key digit as a parameter's name"},
      {field_as(R"("fp":2)", R"("fp":")" + first + '"'), "invalid type: string, expected u64",
       "a key digit as a string precision"},
      {field_as(R"("fp":2)", R"("fp":-)" + first), "invalid value: integer, expected u64", "a negative precision"},
      {field_as(R"("dg":1)", R"("dg":)" + first + ".5"), "invalid type: floating point, expected u64",
       "a float degree"},
      {field_as(R"({"_phantom":null})", first), "invalid type: integer, expected anything at all",
       "a key digit as the generator"},
      {field_as(R"({"_phantom":null})", '"' + inner + '"'), "invalid type: string, expected anything at all",
       "the key as the generator"},
      {field_as(R"("parameters":{)", R"("parameters":)" + first + R"(,"x":{)"),
       "invalid type: integer, expected struct Parameters", "a key digit as the parameters"},
      {field_as(R"("lv":null)", R"("lv":)" + first + ".5"), "invalid type: floating point, expected u64",
       "a key digit as a float level"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto context = secret_context_from_json(c.json);
    ASSERT_FALSE(context.has_value());
    const std::string& error = context.error().message;
    EXPECT_EQ(error.substr(0, error.rfind(" at line ")), c.message);
    // key_digit_in searches the whole message, suffix included, which is why digits under five
    // figures are not searched for.
    EXPECT_EQ(key_digit_in(error, key), std::nullopt) << error;
    // Any quote or backtick is refused, so the message cannot quote a string or a value even when
    // it is not a key digit.
    EXPECT_EQ(error.find_first_of("`\""), std::string::npos) << error;
  }
}

// The byte offsets are found by searching for the key's own bytes. The asserts check the
// neighbouring fields, so a change in the layout fails here instead of building cases at the wrong
// place.
TEST(ContextForm, SecretContextBinaryErrorsQuoteNoPartOfTheKey) {
  const auto made = new_with_bits(SecurityLevel::Bits128);
  ASSERT_TRUE(made.has_value());
  const BigUint& secret = made->encryption_key.secret_key.s[0];
  const std::vector<std::uint32_t> key = digits32(secret);
  const auto written = context_to_bytes(*made);
  const std::vector<std::uint8_t> bytes(written.begin(), written.end());
  // The key's digits in place: its count (8 bytes) just before, then s1 (count 0), then the shadow
  // and the basis tag. Before the count: the parameters' "ten" (count 1, digit 10) and the absent
  // enc_of_1's tag.
  std::vector<std::uint8_t> key_bytes;
  // Only digit32_count digits are kept, which drops the zero high digits digits32 may add, so the
  // pattern matches the written digits exactly.
  for (const std::uint32_t digit : std::vector<std::uint32_t>(key.begin(), key.begin() + secret.digit32_count())) {
    for (int shift = 0; shift < 32; shift += 8) key_bytes.push_back(static_cast<std::uint8_t>(digit >> shift));
  }
  // If the key is not found, search returns end and key_at equals bytes.size(), which the
  // ASSERT_LT catches.
  const auto key_at = static_cast<std::size_t>(
      std::search(bytes.begin(), bytes.end(), key_bytes.begin(), key_bytes.end()) - bytes.begin());
  ASSERT_LT(key_at, bytes.size());
  const std::size_t count_at = key_at - 8;
  const std::size_t enc_of_1_tag_at = count_at - 1;
  // ten is written as an 8-byte count and one 4-byte digit, just before the enc_of_1 tag.
  const std::size_t ten_count_at = enc_of_1_tag_at - 4 - 8;
  ASSERT_EQ(bytes[enc_of_1_tag_at], 0);
  ASSERT_EQ(bytes[ten_count_at], 1);
  ASSERT_EQ(bytes[ten_count_at + 8], 10);
  // After the key come s1's count (8, for no digits), the shadow's count (8) and its digits, and
  // then the basis tag.
  const std::size_t basis_tag_at = key_at + key_bytes.size() + 8 + 8 + 4 * made->encryption_key.shadow.digit32_count();
  ASSERT_EQ(bytes[basis_tag_at], 1);
  // The byte is above 9, so it is invalid as a tag and has at least two figures in decimal, which
  // makes a "found" match in the message unlikely by chance.
  const std::uint8_t key_byte = *std::ranges::find_if(key_bytes, [](std::uint8_t b) { return b > 9; });
  // "ten" grown by whole digits until the enc_of_1 tag it pushes along lands on a key byte above 1.
  std::uint64_t ten_digits = 3;
  while (key_bytes[4 * ten_digits - 9] <= 1) ++ten_digits;
  // Raising ten's count by ten_digits makes the reader take 4 × ten_digits more bytes, so it reads
  // the enc_of_1 tag 4 × ten_digits − 9 bytes into the key, past the 1-byte tag and the 8-byte
  // count. Starting at 3 puts this at key byte 3; 2 would land before the key.
  const std::uint8_t tag_from_key = key_bytes[4 * ten_digits - 9];
  // Writes value little-endian over the 8 bytes at at, the same form the counts use.
  const auto with_u64 = [&](std::size_t at, std::uint64_t value) {
    auto out = bytes;
    for (std::size_t i = 0; i < 8; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return out;
  };
  const auto with_byte = [&](std::size_t at, std::uint8_t value) {
    auto out = bytes;
    out[at] = value;
    return out;
  };
  const std::uint64_t digit_count = secret.digit32_count();
  const struct {
    std::vector<std::uint8_t> bytes;
    std::string_view message;
    const char* why;
  } kCases[] = {
      {std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(key_at + 10)),
       "io error: unexpected end of file", "cut inside the key"},
      {with_byte(basis_tag_at, key_byte), "tag for enum is not valid, found a byte above 1",
       "a byte of the key as the basis tag"},
      {with_u64(ten_count_at, 1 + ten_digits), "tag for enum is not valid, found a byte above 1",
       "a longer ten: the enc_of_1 tag is read from inside the key"},
      {with_u64(count_at, digit_count - 1), "io error: unexpected end of file",
       "a key count one short: the key's last digits are read as a count"},
      {with_u64(count_at, 0), "io error: unexpected end of file", "a key count of zero"},
      {with_u64(count_at, UINT64_MAX), "io error: unexpected end of file", "a key count beyond the document"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto context = secret_context_from_bytes(c.bytes);
    ASSERT_FALSE(context.has_value());
    const std::string& error = context.error().message;
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(key_digit_in(error, key), std::nullopt) << error;
    // Neither the planted byte nor the key byte read as a tag may appear after "found", as the
    // public reader's quoting would show it.
    EXPECT_EQ(error.find("found " + std::to_string(key_byte)), std::string::npos) << error;
    EXPECT_EQ(error.find("found " + std::to_string(tag_from_key)), std::string::npos) << error;
    EXPECT_EQ(error.find_first_of("`\""), std::string::npos) << error;
  }
}

// A fresh 128-bit context must round trip through both forms. Its public form, made by to_public,
// must round trip too.
TEST(ContextForm, RealContextsRoundTripInBothForms) {
  auto secret = new_with_bits(SecurityLevel::Bits128);
  ASSERT_TRUE(secret.has_value());
  const std::string json = json_of(*secret);
  const auto from_json = secret_context_from_json(json);
  ASSERT_TRUE(from_json.has_value()) << from_json.error().message;
  EXPECT_EQ(json_of(*from_json), json);
  // The rebuilt engine must have the same full modulus as the one new_with_bits made.
  ASSERT_TRUE(from_json->crt_engine.has_value());
  EXPECT_EQ(from_json->crt_engine->full_modulus(), secret->crt_engine->full_modulus());
  const std::vector<std::uint8_t> bytes = bytes_of(*secret);
  const auto from_bytes = secret_context_from_bytes(bytes);
  ASSERT_TRUE(from_bytes.has_value()) << from_bytes.error().message;
  EXPECT_EQ(json_of(*from_bytes), json);
  EXPECT_EQ(bytes_of(*from_bytes), bytes);

  // to_public takes an rvalue, so it is given a clone and secret itself is not moved from.
  auto copy = try_clone(*secret);
  ASSERT_TRUE(copy.has_value());
  auto public_context = to_public(std::move(*copy));
  ASSERT_TRUE(public_context.has_value());
  const std::string public_json = context_to_json(*public_context);
  // Dropping the secret parts leaves the basis out as well, so the public document carries
  // crt_basis null.
  EXPECT_NE(public_json.find(R"("crt_basis":null)"), std::string::npos);
  const auto public_back = public_context_from_json(public_json);
  ASSERT_TRUE(public_back.has_value()) << public_back.error().message;
  EXPECT_EQ(context_to_json(*public_back), public_json);
  const auto public_bytes = context_to_bytes(*public_context);
  const auto public_from_bytes = public_context_from_bytes(public_bytes);
  ASSERT_TRUE(public_from_bytes.has_value()) << public_from_bytes.error().message;
  EXPECT_EQ(context_to_json(*public_from_bytes), public_json);
}

TEST(ContextForm, MutatedContextsEndInAValueOrAnError) {
  // The fixed seed makes the 300 mutated inputs the same on every run. Even rounds mutate the
  // secret forms and odd rounds the public ones.
  std::mt19937 random(7);
  const std::string secret_json(kSecretJson);
  const std::string public_json(kPublicJson);
  const std::vector<std::uint8_t> secret_bytes = bytes_of(*secret_context_from_json(kSecretJson));
  const auto public_bytes = context_to_bytes(*public_context_from_json(kPublicJson));
  const std::string_view alphabet = "{}[]\",:0123456789-.e \nnulltrue";
  for (int round = 0; round < 300; ++round) {
    std::string text = round % 2 == 0 ? secret_json : public_json;
    auto raw = round % 2 == 0 ? secret_bytes : public_bytes;
    // Each round makes one to three edits, each changing a character of the text and a byte of the
    // raw form.
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      text[random() % text.size()] = alphabet[random() % alphabet.size()];
      // Three times in four the new byte is 0, 1 or 2, which keeps tags and small count bytes near
      // valid values; otherwise it is a random byte.
      raw[random() % raw.size()] = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : random() % 3);
    }
    // round % 5 and round % 2 go through all their pairs, so both secret and public rounds are cut
    // short. resize to random() % size gives a strictly shorter input, possibly empty.
    if (round % 5 == 0) text.resize(random() % text.size());
    if (round % 5 == 1) raw.resize(random() % raw.size());
    // Either outcome passes; only the form of the error is checked. JSON errors must carry a
    // position, and byte errors must not be empty.
    if (round % 2 == 0) {
      const auto from_text = secret_context_from_json(text);
      if (!from_text) {
        EXPECT_NE(from_text.error().message.find(" at line "), std::string::npos) << text;
      }
      const auto from_raw = secret_context_from_bytes(raw);
      if (!from_raw) {
        EXPECT_FALSE(from_raw.error().message.empty());
      }
    } else {
      const auto from_text = public_context_from_json(text);
      if (!from_text) {
        EXPECT_NE(from_text.error().message.find(" at line "), std::string::npos) << text;
      }
      const auto from_raw = public_context_from_bytes(raw);
      if (!from_raw) {
        EXPECT_FALSE(from_raw.error().message.empty());
      }
    }
  }
}

// The static asserts check that both writers return containers using WipingAllocator for a secret
// context. The read back then shows the wiping text is still a valid document.
TEST(ContextForm, SecretContextsAreWrittenIntoWipingContainers) {
  using Secret = const SecretContext&;
  static_assert(std::is_same_v<decltype(context_to_bytes(std::declval<Secret>()))::allocator_type,
                               memory::WipingAllocator<std::uint8_t>>);
  static_assert(std::is_same_v<decltype(context_to_json(std::declval<Secret>()))::allocator_type,
                               memory::WipingAllocator<char>>);
  const auto secret = new_with_bits(SecurityLevel::Bits128);
  ASSERT_TRUE(secret.has_value());
  const forms::SecretText text = context_to_json(*secret);
  const auto read_back = secret_context_from_json(forms::view_of(text));
  ASSERT_TRUE(read_back.has_value());
  // The key read back from the written text must equal the original key digit for digit.
  EXPECT_EQ(read_back->encryption_key.secret_key.s, secret->encryption_key.secret_key.s);
}

}  // namespace
}  // namespace talix::api::ziruv
