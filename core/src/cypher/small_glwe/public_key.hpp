#pragma once
#include "cypher/small_glwe/residue_pair.hpp"

namespace talix::cypher::small_glwe {

// Carried in the public-key bundle and the stored forms; no code path of this build makes one.
struct PublicKey {
  ResiduePair col;
  friend bool operator==(const PublicKey&, const PublicKey&) = default;
};

}  // namespace talix::cypher::small_glwe
