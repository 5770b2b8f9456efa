#pragma once
// The stored forms of the context documents. Reading rebuilds the engine (secret contexts with a
// basis) and seeds a fresh random generator.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/ziruv/context.hpp"
#include "forms/binary_writer.hpp"
#include "forms/form_error.hpp"
#include "forms/json_writer.hpp"

namespace talix::api::ziruv {

// The JSON text. A secret context's text holds its key, and is wiped when it is released.
[[nodiscard]] forms::SecretText context_to_json(const SecretContext& context);
[[nodiscard]] std::string context_to_json(const PublicContext& context);
[[nodiscard]] std::expected<SecretContext, forms::JsonError> secret_context_from_json(std::string_view json);
[[nodiscard]] std::expected<PublicContext, forms::JsonError> public_context_from_json(std::string_view json);

// The binary form; a secret context's bytes are wiped when they are released.
[[nodiscard]] forms::SecretBytes context_to_bytes(const SecretContext& context);
[[nodiscard]] std::vector<std::uint8_t> context_to_bytes(const PublicContext& context);
[[nodiscard]] std::expected<SecretContext, forms::BinaryError> secret_context_from_bytes(
    std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<PublicContext, forms::BinaryError> public_context_from_bytes(
    std::span<const std::uint8_t> bytes);

}  // namespace talix::api::ziruv
