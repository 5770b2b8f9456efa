#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "bigint/bigint.hpp"

namespace talix::cypher::small_glwe {

// The number of integers in a residue pair.
inline constexpr std::size_t kSlots = 2;

// The container of every core type: exactly two integers, element 0 first.
using ResiduePair = std::array<BigUint, kSlots>;

// The largest degree a ciphertext over a residue pair can have: one body, one mask element.
inline constexpr std::uint64_t kMaxDegree = kSlots - 1;

}  // namespace talix::cypher::small_glwe
