#pragma once
#include "cypher/small_glwe/ciphertext.hpp"

namespace talix::cypher::small_glwe {

// The relinearisation key: a ciphertext of the square of the secret.
struct RelinKey {
  Ciphertext k;
  friend bool operator==(const RelinKey&, const RelinKey&) = default;
};

}  // namespace talix::cypher::small_glwe
