#pragma once
#include <array>

#include "bigint/bigint.hpp"
#include "cypher/small_glwe/residue_pair.hpp"

namespace talix::cypher::small_glwe {

// The signed message before encoding, one value per residue slot.
struct Cleartext {
  std::array<BigInt, kSlots> values;
  friend bool operator==(const Cleartext&, const Cleartext&) = default;
};

}  // namespace talix::cypher::small_glwe
