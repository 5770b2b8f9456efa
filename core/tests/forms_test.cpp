/*
 * Tests the binary and JSON forms for big integers, fixed-width integers, tags and small key
 * records. Expected output is written out by hand, bytes with le and text as literals, and
 * compared verbatim with what write_sized and write_sized_json produce; read_json_document and
 * BinaryReader parse it back. Big integers are lists of 32-bit digits, lowest first, with high
 * zero digits dropped on write but accepted on read. Readers report failures as messages with a
 * line and column, and in Withheld mode name only a value's kind, never its text. A randomized
 * test checks the word-wise u32_array reader against element-by-element reading on valid and
 * damaged arrays.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "cypher/small_glwe/key_record_form.hpp"
#include "cypher/small_glwe/residue_pair_form.hpp"
#include "fault/fault.hpp"
#include "forms/binary_reader.hpp"
#include "forms/binary_writer.hpp"
#include "forms/json_reader.hpp"
#include "forms/json_writer.hpp"

namespace talix::forms {
namespace {

namespace sg = cypher::small_glwe;
using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first, one byte per step of width: value 0x0102 at width 2 gives 0x02 then
// 0x01.
void append_le(Bytes& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Bytes from a list of (value, width) pairs, written out by hand in the tests below.
Bytes le(std::initializer_list<std::pair<std::uint64_t, int>> fields) {
  Bytes out;
  // Pairs are appended in order, so {{1, 8}, {4, 4}} gives twelve bytes: an 8-byte count of 1,
  // then a 4-byte digit 4.
  for (const auto& [value, width] : fields) append_le(out, value, width);
  return out;
}

BigUint two_to(unsigned exponent) { return BigUint::pow(2, exponent); }

// Runs the writer through write_sized_json, which gives its text back as a std::string.
std::string json_of(const std::function<void(JsonWriter&)>& write) { return write_sized_json<std::string>(write); }

// Reads a big integer as a whole document.
std::expected<BigUint, JsonError> biguint_from_json(std::string_view json) {
  BigUint value;
  // The description is what a wrong root type is reported against, as in the "map" case that
  // expects "a sequence of unsigned 32-bit numbers".
  auto error = read_json_document(json, "a sequence of unsigned 32-bit numbers", [&](JsonReader& reader, JsonValue& root) {
    return sg::read_biguint_json(reader, root, value);
  });
  // read_json_document returns an optional error; no error means value was filled in.
  if (error) return std::unexpected(*error);
  return value;
}

TEST(JsonWriter, WritesBigIntegersAsMinimalDigitArrays) {
  const struct {
    BigUint value;
    std::string_view json;
    const char* why;
  } kCases[] = {
      {BigUint(), "[]", "zero"},
      {BigUint(7), "[7]", "one digit"},
      {two_to(32), "[0,1]", "2^32"},
      {two_to(32) + BigUint(5), "[5,1]", "2^32 + 5"},
      {two_to(64) - BigUint(1), "[4294967295,4294967295]", "2^64 - 1"},
      {two_to(64), "[0,0,1]", "2^64: the top limb's high half is omitted"},
      {two_to(96), "[0,0,0,1]", "2^96"},
  };
  // Each case is written, compared with its text, then read back to the same value. For 2^64 the
  // 64-bit limbs are 0 and 1, which split into digits 0, 0, 1, 0; the zero high half of the top
  // limb is dropped, giving [0,0,1].
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(json_of([&](JsonWriter& w) { w.biguint(c.value); }), c.json);
    const auto back = biguint_from_json(c.json);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.value);
  }
}

TEST(JsonWriter, WritesEveryDigitInPlainDecimal) {
  // Each width from one to ten decimal digits at both of its ends, then random digits: all as the
  // standard conversion writes them.
  std::vector<std::uint32_t> digits;
  // For each power of ten from 10 to 10^10 this adds the smallest and the largest number with that
  // many digits: power 100 gives 10 and 99. At 10^10 the largest, 9999999999, does not fit in 32
  // bits, so UINT32_MAX stands in.
  for (std::uint64_t power = 10; power <= 10'000'000'000; power *= 10) {
    digits.push_back(static_cast<std::uint32_t>(power / 10));
    digits.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(power - 1, UINT32_MAX)));
  }
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) digits.push_back(static_cast<std::uint32_t>(random()));
  // Writers drop high zero digits, so a zero as the last random digit would be missing from the
  // output; the trailing 1 keeps the expected list exact.
  digits.push_back(1);  // a non-zero top digit keeps every digit in the written list

  std::string expected = "[";
  for (const std::uint32_t digit : digits) expected += std::to_string(digit) + ",";
  // Turns the comma after the last digit into the closing bracket.
  expected.back() = ']';
  EXPECT_EQ(json_of([&](JsonWriter& w) { w.biguint(BigUint::from_digits32(digits)); }), expected);
}

TEST(JsonWriter, SeparatesEntriesWithoutSpaces) {
  EXPECT_EQ(json_of([](JsonWriter& w) {
              w.begin_object();
              w.key("a");
              w.begin_array();
              // The largest u64 must appear in full, not as a floating-point number.
              w.u64(18446744073709551615u);
              w.null();
              w.begin_object();
              w.end_object();
              w.end_array();
              w.key("b");
              w.u64(0);
              w.end_object();
            }),
            R"({"a":[18446744073709551615,null,{}],"b":0})");
}

TEST(JsonWriter, WritesIntoTheStorageItIsGivenAndNeverPastIt) {
  const BigUint value = two_to(64) - BigUint(1);
  const std::string_view text = "[4294967295,4294967295]";
  // Room for the upper bound, for the exact length, and for less.
  for (const std::size_t room : {JsonWriter::max_biguint_length(value), text.size()}) {
    std::string out(room, '#');
    JsonWriter writer{std::span<char>(out)};
    writer.biguint(value);
    EXPECT_EQ(out.substr(0, writer.size()), text);
  }
  std::string short_by_one(text.size() - 1, '#');
  JsonWriter short_writer{std::span<char>(short_by_one)};
  // One char short of room, the writer throws InternalFault rather than writing past the span.
  EXPECT_THROW(short_writer.biguint(value), InternalFault);
  std::string one(1, '#');
  JsonWriter writer{std::span<char>(one)};
  writer.begin_array();
  // With room for one char, '[' fits and ']' throws; the buffer still holds only '[', so nothing
  // was written beyond it.
  EXPECT_THROW(writer.end_array(), InternalFault);
  EXPECT_EQ(one, "[");
}

TEST(BigUintForm, ReadsNonMinimalDigitsAndRefusesBadOnes) {
  // Readers accept high zero digits: [0,0] is zero and [5,0,0] is 5.
  EXPECT_EQ(*biguint_from_json("[0,0]"), BigUint());
  EXPECT_EQ(*biguint_from_json("[5,0,0]"), BigUint(5));
  // Digits are lowest first: 1 + 2·2^32 + 3·2^64.
  EXPECT_EQ(*biguint_from_json("[1,2,3]"), BigUint(1) + BigUint(2) * two_to(32) + BigUint(3) * two_to(64));
  // The column is that of the character just after the refused scalar, such as the ']' at column
  // 12 in "[4294967296]", and that of the opening brace for the map.
  const struct {
    std::string_view json;
    std::string_view message;
    const char* why;
  } kCases[] = {
      {"[4294967296]", "invalid value: integer `4294967296`, expected u32 at line 1 column 12", "digit too big"},
      {"[-1]", "invalid value: integer `-1`, expected u32 at line 1 column 4", "negative digit"},
      {"[1e2]", "invalid type: floating point `100.0`, expected u32 at line 1 column 5", "exponent"},
      {"[null]", "invalid type: null, expected u32 at line 1 column 6", "null digit"},
      {"{}", "invalid type: map, expected a sequence of unsigned 32-bit numbers at line 1 column 1", "map"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto value = biguint_from_json(c.json);
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error().message, c.message);
  }
}

TEST(BinaryWriter, SizesThenWritesLittleEndian) {
  const BigUint value = two_to(32);
  const Bytes bytes = write_sized([&](BinaryWriter& w) {
    w.u64(0x0102030405060708);
    w.tag(true);
    w.tag(false);
    w.biguint(BigUint());
    w.biguint(value);
  });
  // u64 as 8 bytes, each tag as 1 byte, zero as an 8-byte count of 0 with no digits, and 2^32 as a
  // count of 2 followed by 4-byte digits 0 and 1.
  EXPECT_EQ(bytes, le({{0x0102030405060708, 8}, {1, 1}, {0, 1}, {0, 8}, {2, 8}, {0, 4}, {1, 4}}));
  // Sized before writing, so the vector holds exactly the bytes written.
  EXPECT_EQ(bytes.capacity(), bytes.size());
}

TEST(BinaryWriter, WritesBigIntegersAsTheirMinimalDigits) {
  const struct {
    BigUint value;
    std::vector<std::uint32_t> digits;
    const char* why;
  } kCases[] = {
      {BigUint(), {}, "zero: a count and no digit"},
      {BigUint(7), {7}, "one digit: half of the only limb"},
      {two_to(32) + BigUint(5), {5, 1}, "two digits: the whole limb"},
      {two_to(64) - BigUint(1), {4294967295, 4294967295}, "2^64 - 1"},
      {two_to(64) + BigUint(9), {9, 0, 1}, "the top limb's high half is omitted"},
      {two_to(96) + two_to(40), {0, 256, 0, 1}, "four digits over two whole limbs"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    // An 8-byte digit count, then each digit in 4 bytes.
    Bytes expected = le({{c.digits.size(), 8}});
    for (const std::uint32_t digit : c.digits) append_le(expected, digit, 4);
    EXPECT_EQ(write_sized([&](BinaryWriter& w) { w.biguint(c.value); }), expected);
  }
}

TEST(BigUintForm, WritersRefuseANegativeValue) {
  const BigInt negative = BigInt::from_i64(-5);
  // A negative BigInt passed to biguint throws InternalFault from the JSON writer and from the
  // binary writer alike.
  EXPECT_THROW((void)json_of([&](JsonWriter& w) { w.biguint(negative); }), InternalFault);
  EXPECT_THROW((void)write_sized([&](BinaryWriter& w) { w.biguint(negative); }), InternalFault);
}

TEST(BinaryReader, ReadsBigIntegersAndStopsAtTheEnd) {
  // Three integers: count 1 with digit 0, count 3 with digits 5, 0, 0, and count 3 with digits 1,
  // 2, 3.
  const Bytes bytes = le({{1, 8}, {0, 4}, {3, 8}, {5, 4}, {0, 4}, {0, 4}, {3, 8}, {1, 4}, {2, 4}, {3, 4}});
  BinaryReader reader(bytes);
  // zero starts at 9 to show that reading a zero value replaces what was held.
  BigUint zero(9), five, big;
  ASSERT_TRUE(reader.biguint(zero));
  ASSERT_TRUE(reader.biguint(five));
  ASSERT_TRUE(reader.biguint(big));
  EXPECT_EQ(zero, BigUint());
  EXPECT_EQ(five, BigUint(5));
  EXPECT_EQ(big, BigUint(1) + BigUint(2) * two_to(32) + BigUint(3) * two_to(64));
  std::uint64_t rest = 0;
  // All the bytes are used, so reading another u64 fails with end of file.
  EXPECT_FALSE(reader.u64(rest));
  EXPECT_EQ(reader.error().message, "io error: unexpected end of file");

  // A count of 2^62 digits with four bytes behind it fails before anything is allocated.
  const Bytes forged = le({{std::uint64_t{1} << 62, 8}, {7, 4}});
  BinaryReader forged_reader(forged);
  BigUint unused;
  // The same end-of-file message as a plain short read.
  EXPECT_FALSE(forged_reader.biguint(unused));
  EXPECT_EQ(forged_reader.error().message, "io error: unexpected end of file");
}

TEST(BinaryReader, RefusesTagsOtherThanZeroAndOne) {
  // Only bytes 0 and 1 are tags: 0 reads as false, 1 as true, and 7 is refused.
  const Bytes bytes = {0, 1, 7};
  BinaryReader reader(bytes);
  bool present = true;
  ASSERT_TRUE(reader.tag(present));
  EXPECT_FALSE(present);
  ASSERT_TRUE(reader.tag(present));
  EXPECT_TRUE(present);
  EXPECT_FALSE(reader.tag(present));
  EXPECT_EQ(reader.error().message, "tag for enum is not valid, found 7");

  // Withheld mode keeps the message shape but replaces the byte's value with a description.
  BinaryReader withheld(bytes, ContentInErrors::Withheld);
  ASSERT_TRUE(withheld.tag(present) && withheld.tag(present));
  EXPECT_FALSE(withheld.tag(present));
  EXPECT_EQ(withheld.error().message, "tag for enum is not valid, found a byte above 1");
}

TEST(JsonReader, WithheldContentNamesOnlyTheKindAtTheSamePosition) {
  const struct {
    std::string_view json;
    std::string_view quoted;
    std::string_view withheld;
    const char* why;
  } kCases[] = {
      {R"(["123"])", R"(invalid type: string "123", expected u32 at line 1 column 7)",
       "invalid type: string, expected u32 at line 1 column 7", "string element"},
      {"[1.5]", "invalid type: floating point `1.5`, expected u32 at line 1 column 5",
       "invalid type: floating point, expected u32 at line 1 column 5", "float element"},
      {"[-42]", "invalid value: integer `-42`, expected u32 at line 1 column 5",
       "invalid value: integer, expected u32 at line 1 column 5", "negative element"},
      {"[42949672950]", "invalid value: integer `42949672950`, expected u32 at line 1 column 13",
       "invalid value: integer, expected u32 at line 1 column 13", "element above 32 bits"},
      {"[99999999999999999999]", "invalid value: integer `99999999999999999999`, expected u32 at line 1 column 22",
       "invalid value: integer, expected u32 at line 1 column 22", "element above 64 bits"},
      {"[false]", "invalid type: boolean `false`, expected u32 at line 1 column 7",
       "invalid type: boolean, expected u32 at line 1 column 7", "boolean element"},
      {"[{}]", "invalid type: map, expected u32 at line 1 column 2", "invalid type: map, expected u32 at line 1 column 2",
       "map element: the kind was all it ever showed"},
      {R"("123")", R"(invalid type: string "123", expected a sequence at line 1 column 6)",
       "invalid type: string, expected a sequence at line 1 column 6", "string root"},
      {"123", "invalid type: integer `123`, expected a sequence at line 1 column 4",
       "invalid type: integer, expected a sequence at line 1 column 4", "integer root"},
      {"[1] 123", "trailing characters at line 1 column 5", "trailing characters at line 1 column 5",
       "trailing text is never quoted"},
  };
  // Reads an array whose elements are u64 values bounded by UINT32_MAX and named u32, once in each
  // content mode, giving the message or "no error".
  const auto error_of = [](std::string_view json, ContentInErrors content) {
    const auto error = read_json_document(
        json, "a sequence",
        [](JsonReader& reader, JsonValue& root) {
          std::size_t count = 0;
          return reader.for_each_element(root, count, [&](std::size_t, JsonValue& element) {
            std::uint64_t digit = 0;
            return reader.u64(element, digit, "u32", UINT32_MAX);
          });
        },
        content);
    return error ? error->message : std::string("no error");
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(error_of(c.json, ContentInErrors::Quoted), c.quoted);
    EXPECT_EQ(error_of(c.json, ContentInErrors::Withheld), c.withheld);
  }
}

TEST(JsonReader, ReportsLineAndColumnOfWhereItStopped) {
  const auto error = biguint_from_json("\n\n   [1,\n  true]");
  ASSERT_FALSE(error.has_value());
  EXPECT_EQ(error.error().message, "invalid type: boolean `true`, expected u32 at line 4 column 7");
  const auto trailing = biguint_from_json("[1] [2]");
  ASSERT_FALSE(trailing.has_value());
  // Text after the first complete value is refused; column 5 is where the second array starts.
  EXPECT_EQ(trailing.error().message, "trailing characters at line 1 column 5");
}

// Reads json, a digit array, as a whole document, either with u32_array or element by element
// with u64; returns the digits or the error text.
std::string digits_or_error(std::string_view json, bool element_wise) {
  // Both paths fill the same DigitBuffer, so their results can be shown the same way.
  DigitBuffer digits;
  const auto error = read_json_document(json, "a sequence", [&](JsonReader& reader, JsonValue& root) {
    simdjson::ondemand::json_type type{};
    // Checks the root's kind first so that a non-array root gives the same "expected a sequence"
    // error in both paths.
    if (!reader.kind(root, type)) return false;
    if (type != simdjson::ondemand::json_type::array) return reader.invalid_type(root, "a sequence");
    // The word-wise path reads the whole array in one call.
    if (!element_wise) return reader.u32_array(root, digits);
    std::size_t count = 0;
    return reader.for_each_element(root, count, [&](std::size_t, JsonValue& element) {
      std::uint64_t digit = 0;
      if (!reader.u64(element, digit, "u32", UINT32_MAX)) return false;
      digits.push_back(static_cast<std::uint32_t>(digit));
      return true;
    });
  });
  // Digits and errors alike become one string, so the two paths are compared on their output and
  // their message together.
  std::string shown = error ? "error: " : "digits:";
  if (error) return shown.append(error->message);
  for (const std::uint32_t digit : digits) shown.append(" ").append(std::to_string(digit));
  return shown;
}

TEST(JsonReader, ReadsDigitArraysAsTheElementWiseReaderDoes) {
  // Elements at the limits of the word-wise scan (8, 9 and 10 digits) and every kind of element
  // it must hand over, with random spacing and, in two of three arrays, one random edit.
  const std::string_view elements[] = {
      "0",  "7",  "99999999", "100000000", "123456789", "4294967295", "4294967296", "9999999999", "12345678901",
      "00", "01", "0000000001", "-1", "-0", "+1", "1.5", "1e2", "12345678.5", "\"1\"", "true", "null", "[]", "{}"};
  // The empty string appears three times, so most elements have no spacing around them.
  const std::string_view spaces[] = {"", "", "", " ", "\n", "\t", "\r\n  "};
  const std::string_view edits = "0189,[]{} \n\t\v\"-+.eEx";
  // A fixed seed makes every run build the same 3000 arrays, so a failure can be repeated.
  std::mt19937 random(20240612);
  int accepted = 0;
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string json = "[";
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      if (i > 0) json += ",";
      json += spaces[random() % std::size(spaces)];
      // Three elements in four are random 32-bit numbers; the rest come from the list of edge
      // cases above.
      json += random() % 4 != 0 ? std::to_string(static_cast<std::uint32_t>(random()))
                                : std::string(elements[random() % std::size(elements)]);
      json += spaces[random() % std::size(spaces)];
    }
    json += "]";
    // Two rounds in three damage the array at one random position: erase a char, insert one, or
    // replace one.
    if (round % 3 != 0) {
      const std::size_t at = random() % json.size();
      const char edit = edits[random() % edits.size()];
      switch (random() % 3) {
        case 0: json.erase(at, 1); break;
        case 1: json.insert(at, 1, edit); break;
        default: json[at] = edit; break;
      }
    }
    SCOPED_TRACE(json);
    // The element-wise reading is the reference the word-wise reading must match, error text
    // included.
    const std::string expected = digits_or_error(json, true);
    EXPECT_EQ(digits_or_error(json, false), expected);
    ++(expected.starts_with("digits:") ? accepted : refused);
  }
  // Both outcomes are well represented, so the comparison above means something for each.
  EXPECT_GT(accepted, 500);
  EXPECT_GT(refused, 500);
}

TEST(JsonReader, QuotesTextLikeADebugString) {
  EXPECT_EQ(quoted("x"), "\"x\"");
  EXPECT_EQ(quoted("a\"b\\c\n\x01"), R"("a\"b\\c\n\u{1}")");
}

// Small records: the text and bytes of each, written out by hand.
TEST(RecordForms, WriteAndReadTheDocumentedText) {
  // A secret key of two big integers, 4 and zero.
  const sg::SecretKey secret{{BigUint(4), BigUint()}};
  const sg::PublicKey public_key{{two_to(32), BigUint(1)}};
  // A relinearisation key holding one ciphertext of degree 1, two components, 5 and zero, and no
  // level.
  const sg::RelinKey relin{sg::Ciphertext{sg::Degree{1}, {BigUint(5), BigUint()}, std::nullopt}};
  const struct {
    std::function<void(JsonWriter&)> write_json;
    std::function<void(BinaryWriter&)> write_bytes;
    std::string_view json;
    Bytes bytes;
    const char* why;
  } kCases[] = {
      {[&](JsonWriter& w) { sg::write_key_record_json(w, secret); },
       [&](BinaryWriter& w) { sg::write_key_record_bytes(w, secret); }, R"({"s":[[4],[]]})",
       le({{1, 8}, {4, 4}, {0, 8}}), "secret key"},
      {[&](JsonWriter& w) { sg::write_key_record_json(w, public_key); },
       [&](BinaryWriter& w) { sg::write_key_record_bytes(w, public_key); }, R"({"col":[[0,1],[1]]})",
       le({{2, 8}, {0, 4}, {1, 4}, {1, 8}, {1, 4}}), "public key"},
      {[&](JsonWriter& w) { sg::write_key_record_json(w, relin); },
       [&](BinaryWriter& w) { sg::write_key_record_bytes(w, relin); }, R"({"k":{"dg":1,"bm":[[5],[]],"lv":null}})",
       le({{1, 8}, {1, 8}, {5, 4}, {0, 8}, {0, 1}}), "relinearisation key"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(json_of(c.write_json), c.json);
    // The bytes carry no length before the fixed pair of components; the absent level of the
    // relinearisation key is a single 0 tag byte.
    EXPECT_EQ(write_sized(c.write_bytes), c.bytes);
  }

  const auto read = [](std::string_view json, auto& out) {
    return read_json_document(json, "record", [&](JsonReader& reader, JsonValue& root) {
      return sg::read_key_record_json(reader, root, out);
    });
  };
  sg::SecretKey secret_back;
  // An unknown key is ignored; no error is returned and the secret key still reads back whole.
  EXPECT_FALSE(read(R"({"s":[[4],[]],"other":1})", secret_back).has_value());
  EXPECT_EQ(secret_back, secret);
  sg::PublicKey public_back;
  // A record also reads as an array of its fields in order, here the public key's one field.
  EXPECT_FALSE(read(R"([[[0,1],[1]]])", public_back).has_value());
  EXPECT_EQ(public_back, public_key);
  sg::RelinKey relin_back;
  // The array form with a non-minimal [0] digit reads back equal to the written key.
  EXPECT_FALSE(read(R"({"k":[1,[[5],[0]],null]})", relin_back).has_value());
  EXPECT_EQ(relin_back, relin);
  // Degree 1 in 8 bytes, component 5 as count 1 and one digit, component zero as count 0, then tag
  // 0 for no level.
  const Bytes relin_stored = le({{1, 8}, {1, 8}, {5, 4}, {0, 8}, {0, 1}});
  BinaryReader relin_bytes(relin_stored);
  ASSERT_TRUE(sg::read_key_record_bytes(relin_bytes, relin_back));
  EXPECT_EQ(relin_back, relin);

  const struct {
    std::string_view json;
    std::string_view message;
    const char* why;
  } kErrors[] = {
      {"[]", "invalid length 0, expected struct SecretKey with 1 element at line 1 column 3", "empty array"},
      {"{}", "missing field `s` at line 1 column 3", "missing key"},
      {R"({"s":[[1],[2]],"s":[[1],[2]]})", "duplicate field `s` at line 1 column 20", "repeated key"},
  };
  // Each malformed record is refused with a message naming the problem and where reading stopped.
  for (const auto& c : kErrors) {
    SCOPED_TRACE(c.why);
    const auto error = read(c.json, secret_back);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, c.message);
  }
}

}  // namespace
}  // namespace talix::forms
