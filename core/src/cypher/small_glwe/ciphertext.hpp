#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "cypher/small_glwe/collection_allocator.hpp"
#include "cypher/small_glwe/degree.hpp"
#include "cypher/small_glwe/residue_pair.hpp"
#include "error/variant_error.hpp"

namespace talix::cypher::small_glwe {

using CiphertextCreationError = std::variant<error::Flag<"DegreeMismatch">>;

// An LWE ciphertext: bm[0] is the body, bm[1 .. dg] the mask. lv is the count of decimal fraction
// digits of the number it encrypts (absent for integers and the relinearisation key).
struct Ciphertext {
  Degree dg;
  ResiduePair bm;
  std::optional<std::uint64_t> lv;

  // Whether dg fits the container (dg <= 1); values read from storage may break this.
  [[nodiscard]] bool has_valid_degree() const noexcept { return dg.value <= kMaxDegree; }
  // bm[1 .. 1 + dg]. Requires has_valid_degree() (an InternalFault otherwise).
  [[nodiscard]] std::span<const BigUint> mask() const;
  [[nodiscard]] std::span<BigUint> mask_mut();
  // Every element of bm multiplied by scalar modulo modulus (whatever dg is); dg and lv copied.
  // modulus must be non-zero.
  [[nodiscard]] Ciphertext scale(const BigUint& scalar, const BigUint& modulus,
                                 const CollectionAllocator& allocator) const;

  friend bool operator==(const Ciphertext&, const Ciphertext&) = default;
};

}  // namespace talix::cypher::small_glwe
