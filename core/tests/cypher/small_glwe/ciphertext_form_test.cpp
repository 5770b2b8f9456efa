/*
 * Checks the two outer forms of a small GLWE ciphertext: a compact JSON object or array, and a
 * little-endian byte layout. Round trips run against one hand-built sample, and refused input must
 * give exact error texts and positions. The JSON side has three readers. ciphertext_from_json must
 * agree in result and message with the general reader ciphertext_from_json_document.
 * ciphertext_from_written_json is a shortcut that answers only for text in the exact layout the
 * writer emits and returns nothing otherwise. The byte reader is checked against truncation, a bad
 * tag, a forged count and trailing bytes, and a seeded mutation loop feeds random damage to both
 * forms.
 */
#include "cypher/small_glwe/ciphertext_form.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace talix::cypher::small_glwe {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low width bytes of value, least significant first, so append_le(b, 7, 4) adds 07 00
// 00 00; any bytes above width are dropped.
void append_le(Bytes& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// dg 1, body 7, mask 2^32 + 5, level 3.
Ciphertext sample() {
  // The mask 2^32 + 5 needs two 32-bit digits, 5 then 1, which is why the JSON and byte forms
  // below list two mask digits.
  return Ciphertext{Degree{1}, {BigUint(7), BigUint((std::uint64_t{1} << 32) + 5)}, 3};
}

// The writer's exact output for sample(): keys in the order dg, bm, lv, no spaces, and each
// residue as its 32-bit digits from the least significant up.
constexpr std::string_view kSampleJson = R"({"dg":1,"bm":[[7],[5,1]],"lv":3})";

// An 8-byte degree, then for each residue an 8-byte digit count followed by 4-byte digits, then a
// one-byte level tag and, for tag 1, an 8-byte level: 8 + 12 + 16 + 1 + 8 = 45 bytes.
Bytes sample_bytes() {
  Bytes b;
  append_le(b, 1, 8);                    // dg
  append_le(b, 1, 8);                    // body: one digit
  append_le(b, 7, 4);
  append_le(b, 2, 8);                    // mask: two digits, least significant first
  append_le(b, 5, 4);
  append_le(b, 1, 4);
  b.push_back(1);                        // level present
  append_le(b, 3, 8);
  return b;
}

TEST(CiphertextForm, WritesCompactJsonWithKeysInOrder) {
  EXPECT_EQ(ciphertext_to_json(sample()), kSampleJson);
  // Zero is written as an empty digit list and 2^32 as [0,1]; an absent level is written as null
  // rather than left out.
  Ciphertext unleveled{Degree{0}, {BigUint(), BigUint(std::uint64_t{1} << 32)}, std::nullopt};
  EXPECT_EQ(ciphertext_to_json(unleveled), R"({"dg":0,"bm":[[],[0,1]],"lv":null})");
}

TEST(CiphertextForm, WritesLittleEndianBytes) {
  EXPECT_EQ(ciphertext_to_bytes(sample()), sample_bytes());
  Ciphertext unleveled{Degree{1}, {BigUint(1), BigUint(2)}, std::nullopt};
  // Without a level only the tag byte follows the residues: 8 + (8 + 4) + (8 + 4) + 1 = 33 bytes.
  EXPECT_EQ(ciphertext_to_bytes(unleveled).size(), 33u);
}

TEST(CiphertextForm, ReadsWhatItWrites) {
  // Each reader must rebuild the very value its writer started from, so a change to one side of
  // either form shows up here.
  const auto from_json = ciphertext_from_json(kSampleJson);
  ASSERT_TRUE(from_json.has_value()) << from_json.error().message;
  EXPECT_EQ(*from_json, sample());
  const auto from_bytes = ciphertext_from_bytes(sample_bytes());
  ASSERT_TRUE(from_bytes.has_value()) << from_bytes.error().message;
  EXPECT_EQ(*from_bytes, sample());
}

TEST(CiphertextForm, AcceptsEveryShapeTheReaderAllows) {
  const struct {
    std::string_view json;
    const char* why;
  } kCases[] = {
      {" {\n \"dg\" : 1 ,\t\"bm\":[ [7] , [5,1] ] , \"lv\":3 }\n", "any whitespace"},
      {R"([1,[[7],[5,1]],3])", "array form"},
      {R"({"lv":3,"bm":[[7,0,0],[5,1,0]],"dg":1})", "any key order, non-minimal digits"},
      {R"({"dg":1,"x":{"y":[1,2.5e3,"z",true,null]},"bm":[[7],[5,1]],"lv":3})", "unknown keys skipped"},
      {R"({"d\u0067":1,"bm":[[7],[5,1]],"lv":3})", "escaped key"},
      {R"({"dg":1,"bm":[[7],[5,1]],"lv":3,"lv2":-0})", "negative zero skipped"},
  };
  // Every case must compare equal to sample(), so [7,0,0] reading equal to [7] shows that equality
  // is by value, not by digit count.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto ct = ciphertext_from_json(c.json);
    ASSERT_TRUE(ct.has_value()) << ct.error().message;
    EXPECT_EQ(*ct, sample());
  }
  // A missing lv key reads as no level, while a missing dg or bm is refused in the test below.
  const auto without_level = ciphertext_from_json(R"({"dg":1,"bm":[[7],[5,1]]})");
  ASSERT_TRUE(without_level.has_value());
  EXPECT_FALSE(without_level->lv.has_value());
  // The reader accepts a degree of 2^64 - 1 that has_valid_degree rejects, so reading does not
  // check the degree range.
  const auto high_degree = ciphertext_from_json(R"({"dg":18446744073709551615,"bm":[[],[]],"lv":null})");
  ASSERT_TRUE(high_degree.has_value());
  EXPECT_FALSE(high_degree->has_valid_degree());
}

TEST(CiphertextForm, RefusesMalformedJsonWithTheReadersTexts) {
  const struct {
    std::string_view json;
    std::string_view message;
    const char* why;
  } kCases[] = {
      {R"({"dg":1,"lv":3})", "missing field `bm` at line 1 column 16", "missing body and mask"},
      {R"({"bm":[[7],[5,1]]})", "missing field `dg` at line 1 column 19", "missing degree"},
      {R"({"dg":1,"dg":1,"bm":[[7],[5,1]]})", "duplicate field `dg` at line 1 column 14", "repeated key"},
      {R"([1,[[7],[5,1]]])", "invalid length 2, expected struct Ciphertext with 3 elements at line 1 column 16",
       "short array"},
      {R"([1,[[7],[5,1]],3,4])", "trailing characters at line 1 column 18", "long array"},
      {R"("abc")", "invalid type: string \"abc\", expected struct Ciphertext at line 1 column 6", "string root"},
      {"5", "invalid type: integer `5`, expected struct Ciphertext at line 1 column 2", "number root"},
      {"true", "invalid type: boolean `true`, expected struct Ciphertext at line 1 column 5", "boolean root"},
      {"null", "invalid type: null, expected struct Ciphertext at line 1 column 5", "null root"},
      {R"({"dg":-1,"bm":[[7],[5,1]],"lv":3})", "invalid value: integer `-1`, expected u64 at line 1 column 9",
       "negative degree"},
      {R"({"dg":1,"bm":[[7],[5,1]],"lv":-0})", "invalid value: integer `-0`, expected u64 at line 1 column 33",
       "negative zero level"},
      {"{\"dg\":1,\n\"x\":\"a\x01b\"}",
       "Within strings, some characters must be escaped, we found unescaped characters at line 2 column 7",
       "raw control character in a string"},
      {R"({"dg":1,"x":"abc})", "A string is opened, but never closed. at line 1 column 18", "unclosed string"},
      {R"({"dg":1.5,"bm":[[7],[5,1]],"lv":3})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 10", "fractional degree"},
      {R"({"dg":18446744073709551616,"bm":[[7],[5,1]],"lv":3})",
       "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 27", "degree above 64 bits"},
      {R"({"dg":"1","bm":[[7],[5,1]],"lv":3})", "invalid type: string \"1\", expected u64 at line 1 column 10",
       "degree as text"},
      {R"({"dg":1,"bm":[[7],[4294967296]],"lv":3})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 30", "digit above 32 bits"},
      {R"({"dg":1,"bm":[[7],{}],"lv":3})",
       "invalid type: map, expected a sequence of unsigned 32-bit numbers at line 1 column 19", "digit list as map"},
      {R"({"dg":1,"bm":[[7]],"lv":3})", "invalid length 1, expected an array of length 2 at line 1 column 19",
       "one residue"},
      {R"({"dg":1,"bm":[[7],[5,1]],"lv":[]})", "invalid type: sequence, expected u64 at line 1 column 31",
       "level as array"},
      {"{\"dg\":1,\n\"bm\":[[7],[5,1]],\n\"lv\":3} x", "trailing characters at line 3 column 9", "trailing text"},
      {R"({"dg":1,"bm":[[7],[5,1]],"lv":3,"x":[tru]})", "", "malformed skipped value"},
      {R"({"dg":1,"bm":[[7],[5,1]],"lv":3)", "", "unterminated object"},
      {R"({"dg":01,"bm":[[7],[5,1]],"lv":3})", "", "leading zero"},
      {"", "", "empty text"},
  };
  // An empty expected message marks cases whose exact text this test does not pin; they must still
  // carry a position, checked through the " at line " part.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto ct = ciphertext_from_json(c.json);
    ASSERT_FALSE(ct.has_value());
    if (c.message.empty()) {
      EXPECT_TRUE(ct.error().message.find(" at line ") != std::string::npos) << ct.error().message;
    } else {
      EXPECT_EQ(ct.error().message, c.message);
    }
  }
}

// The texts and positions of the element-by-element reader, which the word-wise scan of digit
// arrays hands every irregular array over to.
TEST(CiphertextForm, RefusesMalformedDigitArraysWithTheReadersTexts) {
  // One text for every structural fault inside a digit array; only the position after it differs
  // from case to case.
  constexpr std::string_view kStructure =
      "The JSON document has an improper structure: missing or superfluous commas, braces, missing keys, etc.";
  // body() makes the digits the first residue, and its 14-character prefix puts the opening
  // bracket at column 15, so in body("[7,,1]") the second comma sits at column 18.
  const auto body = [](std::string_view digits) {
    return R"({"dg":1,"bm":[)" + std::string(digits) + R"(,[5,1]],"lv":3})";
  };
  // mask() makes the digits the second residue after a fixed [5,1]; its prefix is 20 characters,
  // so in mask("[7,]") the bracket after the comma lands at column 24.
  const auto mask = [](std::string_view digits) {
    return R"({"dg":1,"bm":[[5,1],)" + std::string(digits) + R"(],"lv":3})";
  };
  // The zero-byte case builds its string with an explicit length of 6, because a plain C string
  // would stop at the zero and drop the rest.
  const struct {
    std::string json;
    std::string message;
    const char* why;
  } kCases[] = {
      {body("[7,,1]"), std::string(kStructure) + " at line 1 column 18", "empty element"},
      {mask("[7,]"), std::string(kStructure) + " at line 1 column 24", "comma before the bracket"},
      {body("[,7]"), std::string(kStructure) + " at line 1 column 16", "comma first"},
      {body("[7 1]"), std::string(kStructure) + " at line 1 column 18", "missing comma"},
      {mask("[4294967295 4294967295]"), std::string(kStructure) + " at line 1 column 33", "missing comma, long digits"},
      {body("[+1]"), std::string(kStructure) + " at line 1 column 16", "plus sign"},
      {body("[1]2"), std::string(kStructure) + " at line 1 column 18", "text after the array"},
      {body("[1\n,\n2,\n  x]"), std::string(kStructure) + " at line 4 column 3", "letter after line breaks"},
      {body("[07]"), "Problem while parsing a number at line 1 column 16", "leading zero"},
      {mask("[00]"), "Problem while parsing a number at line 1 column 22", "two zeros"},
      {body("[0000000001]"), "Problem while parsing a number at line 1 column 16", "leading zeros in a word"},
      {body("[1x]"), "Problem while parsing a number at line 1 column 16", "letter after a digit"},
      {mask("[12345678x]"), "Problem while parsing a number at line 1 column 22", "letter after a word of digits"},
      {body("[1\v]"), "Problem while parsing a number at line 1 column 16", "vertical tab is not JSON whitespace"},
      {body(std::string("[1\0,2]", 6)), "Problem while parsing a number at line 1 column 16", "zero byte"},
      {body("[12345678901]"), "invalid value: integer `12345678901`, expected u32 at line 1 column 27",
       "eleven digits"},
      {mask("[4294967295,4294967296]"), "invalid value: integer `4294967296`, expected u32 at line 1 column 43",
       "second digit above 32 bits"},
      {body("[99999999999999999999]"),
       "invalid value: integer `99999999999999999999`, expected u32 at line 1 column 36", "above 64 bits"},
      {body("[-1]"), "invalid value: integer `-1`, expected u32 at line 1 column 18", "negative"},
      {mask("[-0]"), "invalid value: integer `-0`, expected u32 at line 1 column 24", "negative zero"},
      {body("[12345678.5]"), "invalid type: floating point `12345678.5`, expected u32 at line 1 column 26",
       "fraction after a word of digits"},
      {mask("[123456789e1]"), "invalid type: floating point `1234567890.0`, expected u32 at line 1 column 33",
       "exponent"},
      {body(R"(["1"])"), "invalid type: string \"1\", expected u32 at line 1 column 19", "string"},
      {body("[true]"), "invalid type: boolean `true`, expected u32 at line 1 column 20", "boolean"},
      {mask("[null]"), "invalid type: null, expected u32 at line 1 column 26", "null"},
      {body("[[1]]"), "invalid type: sequence, expected u32 at line 1 column 16", "nested array"},
      {mask("[{}]"), "invalid type: map, expected u32 at line 1 column 22", "object"},
      {R"({"dg":1,"bm":[[12345678,[5,1]],"lv":3})", "invalid type: sequence, expected u32 at line 1 column 25",
       "unclosed body"},
      {R"({"dg":1,"bm":[[5,1],[1,2],"lv":3})", "trailing characters at line 1 column 27", "unclosed mask"},
  };
  // Unlike the earlier malformed cases, every case here pins both the full text and the position.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto ct = ciphertext_from_json(c.json);
    ASSERT_FALSE(ct.has_value());
    EXPECT_EQ(ct.error().message, c.message);
  }
}

TEST(CiphertextForm, ReadsDigitArraysWithAnySpacingAndLength) {
  // Expected bodies are built as digit0 + digit1 * 2^32, so "[1 ,\t2\r\n]" must read as 1 + 2 *
  // 2^32. The cases put digit counts on both sides of eight characters, which the other case names
  // call a word.
  const BigUint two_to_32 = BigUint::pow(2, 32);
  const struct {
    std::string_view json;
    BigUint body;
    const char* why;
  } kCases[] = {
      {R"({"dg":1,"bm":[[ ],[5,1]],"lv":3})", BigUint(), "empty with a space"},
      {R"({"dg":1,"bm":[[ 0 , 0 ],[5,1]],"lv":3})", BigUint(), "zeros with spaces"},
      {"{\"dg\":1,\"bm\":[[1 ,\t2\r\n],[5,1]],\"lv\":3}", BigUint(1) + BigUint(2) * two_to_32, "tab and line break"},
      {R"({"dg":1,"bm":[[99999999],[5,1]],"lv":3})", BigUint(99999999), "eight digits"},
      {R"({"dg":1,"bm":[[100000000],[5,1]],"lv":3})", BigUint(100000000), "nine digits"},
      {R"({"dg":1,"bm":[[12345678,4294967295],[5,1]],"lv":3})", BigUint(12345678) + BigUint(4294967295) * two_to_32,
       "eight and ten digits"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto ct = ciphertext_from_json(c.json);
    ASSERT_TRUE(ct.has_value()) << ct.error().message;
    EXPECT_EQ(ct->bm[0], c.body);
    // The mask [5,1] stays fixed, so a body scan that ran on into the second residue would show
    // here.
    EXPECT_EQ(ct->bm[1], BigUint(5) + two_to_32);
  }
}

TEST(CiphertextForm, TheWrittenLayoutShortcutReadsWhatTheGeneralReaderReads) {
  // The largest numbers every field can hold, and a body of 160 ten-digit digits.
  std::string widest = R"({"dg":18446744073709551615,"bm":[[4294967295)";
  // The loop starts at 1 because the literal already holds the first digit, giving 160 digits,
  // 5120 bits.
  for (int i = 1; i < 160; ++i) widest += ",4294967295";
  // The mask [0,0,1] is 2^64, and the level 2^64 - 1 is the top of its 64-bit range.
  widest += R"(],[0,0,1]],"lv":18446744073709551615})";
  const std::string_view kCases[] = {
      kSampleJson,
      R"({"dg":0,"bm":[[],[0,1]],"lv":null})",
      R"({"dg":1,"bm":[[7,0,0],[5,1,0]],"lv":0})",
      R"({"dg":1,"bm":[[0],[1,2,3,4,5,6,7,8,9,10,100,1000,10000,99999999,100000000,4294967295]],"lv":3})",
      widest,
  };
  // Each text is exactly what the writer emits, so the shortcut must answer and must match the
  // general reader field by field.
  for (const std::string_view json : kCases) {
    SCOPED_TRACE(json.substr(0, 60));
    const std::optional<Ciphertext> shortcut = ciphertext_from_written_json(json);
    const auto general = ciphertext_from_json_document(json);
    ASSERT_TRUE(shortcut.has_value());
    ASSERT_TRUE(general.has_value()) << general.error().message;
    EXPECT_EQ(*shortcut, *general);
  }
}

TEST(CiphertextForm, TheWrittenLayoutShortcutLeavesEveryOtherTextToTheGeneralReader) {
  // 641 digits: 20,481 bits, one more than a residue may have.
  std::string oversized = R"({"dg":1,"bm":[[1)";
  // Starts at 1 for the same reason: the literal holds the first of the 641 digits.
  for (int i = 1; i < 641; ++i) oversized += ",1";
  oversized += R"(],[5,1]],"lv":3})";
  const std::string_view kCases[] = {
      R"( {"dg":1,"bm":[[7],[5,1]],"lv":3})",        // leading space
      R"({"dg":1,"bm":[[7],[5,1]],"lv":3} )",        // trailing space
      R"({"dg":1,"bm":[[7], [5,1]],"lv":3})",        // space between the residues
      R"({"dg":1,"bm":[[7],[5 ,1]],"lv":3})",        // space inside a digit array
      R"({"lv":3,"bm":[[7],[5,1]],"dg":1})",         // another key order
      R"([1,[[7],[5,1]],3])",                        // array form
      R"({"dg":1,"bm":[[7],[5,1]]})",                // level left out
      R"({"dg":01,"bm":[[7],[5,1]],"lv":3})",        // leading zero
      R"({"dg":1,"bm":[[07],[5,1]],"lv":3})",        // leading zero in a digit
      R"({"dg":1,"bm":[[4294967296],[5,1]],"lv":3})",  // digit above 32 bits
      R"({"dg":18446744073709551616,"bm":[[7],[5,1]],"lv":3})",  // degree above 64 bits
      R"({"dg":1,"bm":[[7],[5,1]],"lv":3.0})",       // fractional level
      R"({"dg":1,"bm":[[7],[5,1],[]],"lv":3})",      // three residues
      R"({"dg":1,"bm":[[7],[5,1]],"lv":3})})",       // text after the object
      R"({"dg":1,"bm":[[7],[5,1]],"lv":3)",          // cut short
      oversized,                                     // residue above its size bound
  };
  // Any departure from the written layout, even one the general reader accepts, must make the
  // shortcut return nothing rather than a value.
  for (const std::string_view json : kCases) {
    SCOPED_TRACE(json.substr(0, 60));
    EXPECT_FALSE(ciphertext_from_written_json(json).has_value());
  }
  // For the oversized body the combined reader must fall back and report exactly the general
  // reader's error, so the shortcut changes no message.
  const auto refused = ciphertext_from_json(oversized);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, ciphertext_from_json_document(oversized).error().message);
}

TEST(CiphertextForm, RefusesNestingDeeperThan128) {
  // nested(depth) adds depth - 1 arrays inside the object, so nested(128) reaches depth 128. In
  // nested(129) the prefix takes 36 columns and the 128 brackets fill columns 37 to 164; the last
  // of them opens level 129, where the error points.
  const auto nested = [](std::size_t depth) {
    return R"({"dg":1,"bm":[[7],[5,1]],"lv":3,"x":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
  };
  EXPECT_TRUE(ciphertext_from_json(nested(128)).has_value());
  const auto deep = ciphertext_from_json(nested(129));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().message, "recursion limit exceeded at line 1 column 164");
  // Brackets inside strings do not nest.
  EXPECT_TRUE(ciphertext_from_json(R"({"dg":1,"bm":[[7],[5,1]],"lv":3,"x":")" + std::string(300, '[') + "\"}").has_value());
}

TEST(CiphertextForm, ReadsBytesIgnoringWhatFollows) {
  Bytes longer = sample_bytes();
  longer.push_back(0xFF);
  // The extra 0xFF after the level is ignored rather than refused.
  const auto ct = ciphertext_from_bytes(longer);
  ASSERT_TRUE(ct.has_value());
  EXPECT_EQ(*ct, sample());
}

TEST(CiphertextForm, RefusesMalformedBytes) {
  const Bytes full = sample_bytes();
  Bytes bad_tag = full;
  // Offset 36 is the level tag: 8 degree bytes, 12 body bytes (count plus one digit) and 16 mask
  // bytes (count plus two digits) come before it.
  bad_tag[8 + 12 + 16] = 2;
  Bytes forged_count = full;
  // Byte 15 is the top byte of the body's 8-byte count, so setting it to 0x80 turns a count of 1
  // into 2^63 + 1, far more digits than bytes remain; the reader must report the end of input.
  forged_count[8 + 7] = 0x80;  // body digit count 2^63 + 1
  const struct {
    Bytes bytes;
    std::string_view message;
    const char* why;
  } kCases[] = {
      {Bytes(full.begin(), full.end() - 1), "io error: unexpected end of file", "last byte missing"},
      {Bytes{}, "io error: unexpected end of file", "empty"},
      {bad_tag, "tag for enum is not valid, found 2", "level tag 2"},
      {forged_count, "io error: unexpected end of file", "forged digit count"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto ct = ciphertext_from_bytes(c.bytes);
    ASSERT_FALSE(ct.has_value());
    EXPECT_EQ(ct.error().message, c.message);
  }
}

TEST(CiphertextForm, MutatedDocumentsEndInAValueOrAnError) {
  // A fixed seed makes the 400 rounds the same on every run, so a failure prints a text that can
  // be replayed.
  std::mt19937 random(20240611);
  const std::string json(kSampleJson);
  const Bytes bytes = sample_bytes();
  // JSON punctuation, digits, number parts, whitespace and the letters of null and true, so most
  // edits give near-miss documents rather than noise.
  const std::string_view alphabet = "{}[]\",:0123456789-.e \nnulltrue";
  for (int round = 0; round < 400; ++round) {
    std::string text = json;
    Bytes raw = bytes;
    // One to three edits per round, each replacing one character of the text and one byte of the
    // raw form.
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      text[random() % text.size()] = alphabet[random() % alphabet.size()];
      raw[random() % raw.size()] = static_cast<std::uint8_t>(random());
    }
    // Every fourth round also cuts the text, and the round after it cuts the bytes; random() %
    // size is below the length, so at least one element goes.
    if (round % 4 == 0) text.resize(random() % text.size());
    if (round % 4 == 1) raw.resize(random() % raw.size());
    const auto from_text = ciphertext_from_json(text);
    const auto by_general_reader = ciphertext_from_json_document(text);
    // The combined reader must match the general reader in success, value and exact message, which
    // tests the shortcut on texts no hand-written case covers.
    ASSERT_EQ(from_text.has_value(), by_general_reader.has_value()) << text;
    if (from_text) {
      EXPECT_EQ(*from_text, *by_general_reader) << text;
    } else {
      EXPECT_NE(from_text.error().message.find(" at line "), std::string::npos) << text;
      EXPECT_EQ(from_text.error().message, by_general_reader.error().message) << text;
    }
    // Damaged bytes must end in a value or a non-empty message; a crash or an escaping exception
    // fails the test.
    const auto from_raw = ciphertext_from_bytes(raw);
    if (!from_raw) {
      EXPECT_FALSE(from_raw.error().message.empty());
    }
  }
}

}  // namespace
}  // namespace talix::cypher::small_glwe
