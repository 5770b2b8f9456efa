#pragma once
// The stored forms of a ciphertext document: compact JSON and the little-endian binary form.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cypher/small_glwe/ciphertext.hpp"
#include "forms/form_error.hpp"

namespace talix::cypher::small_glwe {

[[nodiscard]] std::string ciphertext_to_json(const Ciphertext& ct);
[[nodiscard]] std::expected<Ciphertext, forms::JsonError> ciphertext_from_json(std::string_view json);
[[nodiscard]] std::vector<std::uint8_t> ciphertext_to_bytes(const Ciphertext& ct);
// Bytes after the document are ignored.
[[nodiscard]] std::expected<Ciphertext, forms::BinaryError> ciphertext_from_bytes(std::span<const std::uint8_t> bytes);

}  // namespace talix::cypher::small_glwe
