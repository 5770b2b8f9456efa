#pragma once
#include <cstdint>
#include <optional>

#include "cypher/small_glwe/residue_pair.hpp"

namespace talix::cypher::small_glwe {

// An encoded message: encryption uses m[0] only; decryption yields [value, 0]. lv as in Ciphertext.
struct Plaintext {
  std::optional<std::uint64_t> lv;
  ResiduePair m;
  friend bool operator==(const Plaintext&, const Plaintext&) = default;
};

}  // namespace talix::cypher::small_glwe
