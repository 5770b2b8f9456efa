#pragma once
#include "cypher/small_glwe/residue_pair.hpp"

namespace talix::cypher::small_glwe {

// The secret values s0, s1 (s1 is 0 in this build). The integers wipe their limbs when released.
struct SecretKey {
  ResiduePair s;
  friend bool operator==(const SecretKey&, const SecretKey&) = default;
};

}  // namespace talix::cypher::small_glwe
