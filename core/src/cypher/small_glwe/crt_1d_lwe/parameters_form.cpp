/*
 * Reads and writes the scheme Parameters as a JSON object, a JSON array or bytes. The JSON reader
 * collects each value into ParametersFields as its key or array position arrives, using
 * read_field_json. first_missing then names the earliest gap, and assemble moves the collected
 * values into a Parameters. The byte reader reads and checks the values in stored order, then
 * fills ParametersFields only so it can reuse assemble.
 */
#include "cypher/small_glwe/crt_1d_lwe/parameters_form.hpp"

#include <array>

#include "cypher/small_glwe/ciphertext_record_form.hpp"
#include "cypher/small_glwe/random_form.hpp"
#include "cypher/small_glwe/residue_pair_form.hpp"
#include "cypher/small_glwe/stored_size.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {

namespace {

// The fields as read so far; each is absent until its key (or array element) is seen.
struct ParametersFields {
  std::optional<std::uint64_t> degree;
  std::optional<BigUint> delta;
  std::optional<BigUint> modulus;
  std::optional<std::uint64_t> precision;
  std::optional<SimpleRandomGenerator> random;
  std::optional<BigUint> ten;
  // The outer optional records whether the key was seen, and the inner one whether it held a
  // ciphertext. "enc_of_1": null gives an engaged outer holding nullopt, which first_missing
  // counts as present.
  std::optional<std::optional<Ciphertext>> enc_of_1;
};

// Each enumerator is both the kKeys index and the array position of its value. The order here, in
// kKeys and in write_parameters_json must stay the same. kFieldCount is 7.
enum Field : std::size_t { kDegree, kDelta, kModulus, kPrecision, kRandom, kTen, kEncOf1, kFieldCount };
constexpr std::array<std::string_view, kFieldCount> kKeys = {"dg", "d", "q", "fp", "random", "ten", "enc_of_1"};

constexpr std::string_view kZeroDelta = "invalid value: zero delta, expected a non-zero integer";
constexpr std::string_view kZeroModulus = "invalid value: zero modulus, expected a non-zero integer";

// The zero check runs before the size check, so a zero value reports zero_message rather than a
// size failure. out is set only when every check passes.
bool read_non_zero_json(forms::JsonReader& reader, forms::JsonValue& value, std::string_view zero_message,
                        StoredSize kind, std::optional<BigUint>& out) {
  BigUint number;
  if (!read_biguint_json(reader, value, number)) return false;
  if (number.is_zero()) return reader.fail(zero_message);
  if (!within_size(reader, number, kind)) return false;
  out = std::move(number);
  return true;
}

bool read_optional_ciphertext_json(forms::JsonReader& reader, forms::JsonValue& value,
                                   std::optional<std::optional<Ciphertext>>& out) {
  bool null = false;
  if (!reader.is_null(value, null)) return false;
  if (null) {
    // Engages only the outer optional: the key counts as seen, but holds no ciphertext.
    out.emplace();
    return true;
  }
  Ciphertext ct;
  if (!read_ciphertext_json(reader, value, ct)) return false;
  out.emplace(std::move(ct));
  return true;
}

// field must be below kFieldCount, which both callers check, so the default case covers kEncOf1
// alone.
bool read_field_json(forms::JsonReader& reader, forms::JsonValue& value, std::size_t field, ParametersFields& fields) {
  switch (field) {
    case kDegree: {
      std::uint64_t degree = 0;
      if (!reader.u64(value, degree)) return false;
      fields.degree = degree;
      return true;
    }
    case kDelta:
      return read_non_zero_json(reader, value, kZeroDelta, StoredSize::Residue, fields.delta);
    case kModulus:
      return read_non_zero_json(reader, value, kZeroModulus, StoredSize::Modulus, fields.modulus);
    case kPrecision: {
      std::uint64_t precision = 0;
      if (!reader.u64(value, precision)) return false;
      fields.precision = precision;
      return true;
    }
    case kRandom:
      return read_random_json(reader, value, fields.random);
    // Unlike delta and modulus, ten may be zero; only its size is held to the residue bound.
    case kTen: {
      BigUint ten;
      if (!read_biguint_json(reader, value, ten) || !within_size(reader, ten, StoredSize::Residue)) return false;
      fields.ten = std::move(ten);
      return true;
    }
    default:
      return read_optional_ciphertext_json(reader, value, fields.enc_of_1);
  }
}

// The first missing field in the fixed reporting order, if any. enc_of_1 is checked only for the
// object form: a short array leaves it absent.
std::optional<std::string_view> first_missing(const ParametersFields& fields, bool enc_of_1_required) {
  if (!fields.degree) return "missing degree";
  if (!fields.delta) return "missing delta";
  if (!fields.modulus) return "missing modulus";
  if (!fields.precision) return "missing floating_point_precision";
  if (!fields.ten) return "missing ten";
  if (enc_of_1_required && !fields.enc_of_1) return "missing enc_of_1";
  // random is reported last even though it is fifth in kKeys, so an object lacking both ten and
  // random reports "missing ten".
  if (!fields.random) return "missing random";
  return std::nullopt;
}

// Valid only once first_missing has returned nullopt, because it dereferences every required
// optional. It moves values out of fields, leaving them moved-from.
Parameters assemble(ParametersFields& fields) {
  return Parameters{
      .degree = Degree{*fields.degree},
      .delta = std::move(*fields.delta),
      .modulus = std::move(*fields.modulus),
      .floating_point_precision = *fields.precision,
      .random = std::move(*fields.random),
      .ten = std::move(*fields.ten),
      .enc_of_1 = fields.enc_of_1 ? std::move(*fields.enc_of_1) : std::nullopt,
      .allocator = default_collection_allocator(),
  };
}

}  // namespace

void write_parameters_json(forms::JsonWriter& writer, const Parameters& parameters) {
  writer.begin_object();
  writer.key("dg");
  writer.u64(parameters.degree.value);
  writer.key("d");
  writer.biguint(parameters.delta);
  writer.key("q");
  writer.biguint(parameters.modulus);
  writer.key("fp");
  writer.u64(parameters.floating_point_precision);
  writer.key("random");
  // write_random_json is given no generator, so the same form is written whatever
  // parameters.random holds.
  write_random_json(writer);
  writer.key("ten");
  writer.biguint(parameters.ten);
  writer.key("enc_of_1");
  if (parameters.enc_of_1) {
    write_ciphertext_json(writer, *parameters.enc_of_1);
  } else {
    writer.null();
  }
  writer.end_object();
}

bool read_parameters_json(forms::JsonReader& reader, forms::JsonValue& value, std::optional<Parameters>& out) {
  simdjson::ondemand::json_type type{};
  if (!reader.kind(value, type)) return false;
  ParametersFields fields;
  bool enc_of_1_required = true;
  if (type == simdjson::ondemand::json_type::object) {
    const bool complete = reader.for_each_field(value, [&](std::string_view key, forms::JsonValue& member) {
      // A linear search over the seven keys; field ends at kFieldCount when no key matches.
      std::size_t field = 0;
      while (field < kFieldCount && kKeys[field] != key) ++field;
      if (field == kFieldCount) {
        return reader.fail(reader.quotes_content() ? "unknown key on parsing: " + forms::quoted(key)
                                                   : std::string("unknown key on parsing"));
      }
      return read_field_json(reader, member, field, fields);
    });
    if (!complete) return false;
  } else if (type == simdjson::ondemand::json_type::array) {
    // An array of six values, ending at ten, leaves enc_of_1 absent, and assemble turns that into
    // nullopt. An array of five reports "missing ten".
    enc_of_1_required = false;
    std::size_t count = 0;
    const bool complete = reader.for_each_element(value, count, [&](std::size_t index, forms::JsonValue& element) {
      // An eighth element has index 7, which equals kFieldCount, so it fails here before it is
      // read.
      if (index >= kFieldCount) return reader.fail("trailing characters");
      return read_field_json(reader, element, index, fields);
    });
    if (!complete) return false;
  } else {
    return reader.invalid_type(value, "struct Parameters");
  }
  if (const auto missing = first_missing(fields, enc_of_1_required)) return reader.fail(*missing);
  out.emplace(assemble(fields));
  return true;
}

void write_parameters_bytes(forms::BinaryWriter& writer, const Parameters& parameters) {
  writer.u64(parameters.degree.value);
  writer.biguint(parameters.delta);
  writer.biguint(parameters.modulus);
  writer.u64(parameters.floating_point_precision);
  // The generator takes no bytes: its state is never stored.
  writer.biguint(parameters.ten);
  // Without this tag the reader could not tell whether ciphertext bytes follow.
  writer.tag(parameters.enc_of_1.has_value());
  if (parameters.enc_of_1) write_ciphertext_bytes(writer, *parameters.enc_of_1);
}

bool read_parameters_bytes(forms::BinaryReader& reader, std::optional<Parameters>& out) {
  std::uint64_t degree = 0;
  BigUint delta;
  BigUint modulus;
  std::uint64_t precision = 0;
  BigUint ten;
  bool has_enc_of_1 = false;
  // Each value is checked as soon as it is read, so a zero delta fails before the modulus is
  // consumed. The reads must follow the order of write_parameters_bytes.
  if (!reader.u64(degree) || !reader.biguint(delta)) return false;
  if (delta.is_zero()) return reader.fail(std::string(kZeroDelta));
  if (!within_size(reader, delta, StoredSize::Residue) || !reader.biguint(modulus)) return false;
  if (modulus.is_zero()) return reader.fail(std::string(kZeroModulus));
  if (!within_size(reader, modulus, StoredSize::Modulus)) return false;
  if (!reader.u64(precision) || !reader.biguint(ten) || !within_size(reader, ten, StoredSize::Residue)) return false;
  if (!reader.tag(has_enc_of_1)) return false;
  std::optional<Ciphertext> enc_of_1;
  if (has_enc_of_1 && !read_ciphertext_bytes(reader, enc_of_1.emplace())) return false;
  // The brace order follows ParametersFields' member order. Every field is engaged here, so
  // assemble's precondition holds without calling first_missing.
  ParametersFields fields{degree,    std::move(delta), std::move(modulus), precision,
                          SimpleRandomGenerator::from_entropy(), std::move(ten), std::move(enc_of_1)};
  out.emplace(assemble(fields));
  return true;
}

}  // namespace talix::cypher::small_glwe::crt_1d_lwe
