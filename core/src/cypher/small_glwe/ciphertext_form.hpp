#pragma once
// The stored forms of a ciphertext document: compact JSON and the little-endian binary form.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cypher/small_glwe/ciphertext.hpp"
#include "forms/form_error.hpp"

namespace talix::cypher::small_glwe {

[[nodiscard]] std::string ciphertext_to_json(const Ciphertext& ct);
// Any JSON layout of a ciphertext: ciphertext_from_written_json first, then the general reader.
[[nodiscard]] std::expected<Ciphertext, forms::JsonError> ciphertext_from_json(std::string_view json);
// The general reader alone: every valid layout, and the error texts and positions of malformed text.
[[nodiscard]] std::expected<Ciphertext, forms::JsonError> ciphertext_from_json_document(std::string_view json);
// The ciphertext in json when json is exactly as ciphertext_to_json writes it (compact, keys in
// order, nothing after the object) and its residues are within size; nothing otherwise, even for a
// valid document. It reads the digits in one pass, where the general reader spends most of its time
// stepping its iterator over them. Whatever it accepts, the general reader reads the same; the tests
// and the fuzzer hold the two to that.
[[nodiscard]] std::optional<Ciphertext> ciphertext_from_written_json(std::string_view json);
[[nodiscard]] std::vector<std::uint8_t> ciphertext_to_bytes(const Ciphertext& ct);
// Bytes after the document are ignored.
[[nodiscard]] std::expected<Ciphertext, forms::BinaryError> ciphertext_from_bytes(std::span<const std::uint8_t> bytes);

}  // namespace talix::cypher::small_glwe
