#include "cypher/small_glwe/ciphertext_form.hpp"

#include <charconv>
#include <system_error>
#include <utility>

#include "cypher/small_glwe/ciphertext_record_form.hpp"
#include "cypher/small_glwe/stored_size.hpp"
#include "forms/json_reader.hpp"

namespace talix::cypher::small_glwe {

std::string ciphertext_to_json(const Ciphertext& ct) {
  std::string out;
  // Braces, keys and the two 64-bit numbers, then the two digit arrays.
  out.reserve(64 + forms::JsonWriter::max_biguint_length(ct.bm[0]) + forms::JsonWriter::max_biguint_length(ct.bm[1]));
  forms::JsonWriter writer(out);
  write_ciphertext_json(writer, ct);
  return out;
}

namespace {

// Consumes literal at text; false when the text differs.
bool consume(const char*& text, const char* end, std::string_view literal) {
  if (static_cast<std::size_t>(end - text) < literal.size() || std::string_view(text, literal.size()) != literal) {
    return false;
  }
  text += literal.size();
  return true;
}

// A u64 as the writer writes it: 0 or a digit string without leading zero, at most UINT64_MAX.
bool consume_u64(const char*& text, const char* end, std::uint64_t& out) {
  if (text == end || (*text == '0' && end - text > 1 && text[1] >= '0' && text[1] <= '9')) return false;
  const auto [after, error] = std::from_chars(text, end, out);
  if (error != std::errc{}) return false;
  text = after;
  return true;
}

// One residue's digit array as the writer writes it, converted and within size.
bool consume_residue(const char*& text, const char* end, forms::DigitBuffer& digits, BigUint& out) {
  digits.clear();
  text = forms::scan_compact_u32_array(text, end, digits);
  if (text == nullptr) return false;
  out = BigUint::from_digits32(digits);
  return !oversize_error(out, StoredSize::Residue);
}

}  // namespace

std::optional<Ciphertext> ciphertext_from_written_json(std::string_view json) {
  const char* text = json.data();
  const char* const end = text + json.size();
  // Room for the digits of a ciphertext this system makes: two residues of 160 digits.
  constexpr std::size_t kTypicalDigits = 2 * 160;
  forms::DigitBuffer digits;
  digits.reserve(kTypicalDigits);
  Ciphertext ct;
  if (!consume(text, end, R"({"dg":)") || !consume_u64(text, end, ct.dg.value) ||
      !consume(text, end, R"(,"bm":[)") || !consume_residue(text, end, digits, ct.bm[0]) ||
      !consume(text, end, ",") || !consume_residue(text, end, digits, ct.bm[1]) ||
      !consume(text, end, R"(],"lv":)")) {
    return std::nullopt;
  }
  if (consume(text, end, "null")) {
    ct.lv.reset();
  } else {
    std::uint64_t level = 0;
    if (!consume_u64(text, end, level)) return std::nullopt;
    ct.lv = level;
  }
  if (!consume(text, end, "}") || text != end) return std::nullopt;
  return ct;
}

std::expected<Ciphertext, forms::JsonError> ciphertext_from_json(std::string_view json) {
  if (std::optional<Ciphertext> written = ciphertext_from_written_json(json)) return std::move(*written);
  return ciphertext_from_json_document(json);
}

std::expected<Ciphertext, forms::JsonError> ciphertext_from_json_document(std::string_view json) {
  Ciphertext ct;
  auto error = forms::read_json_document(json, "struct Ciphertext", [&](forms::JsonReader& reader, forms::JsonValue& root) {
    return read_ciphertext_json(reader, root, ct);
  });
  if (error) return std::unexpected(std::move(*error));
  return ct;
}

std::vector<std::uint8_t> ciphertext_to_bytes(const Ciphertext& ct) {
  return forms::write_sized([&](forms::BinaryWriter& writer) { write_ciphertext_bytes(writer, ct); });
}

std::expected<Ciphertext, forms::BinaryError> ciphertext_from_bytes(std::span<const std::uint8_t> bytes) {
  forms::BinaryReader reader(bytes);
  Ciphertext ct;
  if (!read_ciphertext_bytes(reader, ct)) return std::unexpected(reader.error());
  return ct;
}

}  // namespace talix::cypher::small_glwe
