#pragma once
// Ciphertexts over small numbers, for tests of the arithmetic that need no real keys.

#include <cstdint>
#include <optional>

#include "cypher/small_glwe/ciphertext.hpp"

namespace talix::cypher::small_glwe {

inline BigUint big(std::uint64_t v) { return BigUint(v); }

inline Ciphertext ciphertext(std::uint64_t degree, std::uint64_t body, std::uint64_t mask,
                             std::optional<std::uint64_t> level = std::nullopt) {
  return Ciphertext{Degree{degree}, {big(body), big(mask)}, level};
}

}  // namespace talix::cypher::small_glwe
