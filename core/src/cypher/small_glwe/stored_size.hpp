#pragma once
// The largest big integers the readers accept, by kind. Every document this system writes holds a
// 5,120-bit modulus, 2,049-bit CRT primes (the 1,024-bit shadow is a prime too) and residues below
// the modulus. Four times those sizes leaves room for any genuine document, while a forged one can
// no longer make an operation on what was read cost more than a few times what it costs on a
// genuine one.

#include <cstddef>
#include <optional>
#include <string>

#include "bigint/bigint.hpp"
#include "cypher/small_glwe/residue_pair.hpp"

namespace talix::cypher::small_glwe {

// What a stored big integer is: the parameters' modulus, a prime of the CRT basis or the shadow,
// or a value used modulo the modulus (ciphertext and key residues, delta, ten).
enum class StoredSize { Modulus, Prime, Residue };

inline constexpr std::size_t kMaxModulusBits = 4 * 5120;
inline constexpr std::size_t kMaxPrimeBits = 4 * 2049;
inline constexpr std::size_t kMaxResidueBits = kMaxModulusBits;

// The reader's text for a value larger than its kind allows, for example "invalid value: modulus of
// 20481 bits, expected an integer of at most 20480 bits"; nothing when the value fits.
[[nodiscard]] std::optional<std::string> oversize_error(const BigUint& value, StoredSize kind);

// True when value fits its kind; otherwise records oversize_error with reader (a JsonReader or a
// BinaryReader, whose first error wins) and returns false.
template <class Reader>
[[nodiscard]] bool within_size(Reader& reader, const BigUint& value, StoredSize kind) {
  const std::optional<std::string> error = oversize_error(value, kind);
  return !error || reader.fail(*error);
}

// Both elements of pair, element 0 first.
template <class Reader>
[[nodiscard]] bool within_size(Reader& reader, const ResiduePair& pair, StoredSize kind) {
  return within_size(reader, pair[0], kind) && within_size(reader, pair[1], kind);
}

}  // namespace talix::cypher::small_glwe
