#pragma once
#include "bigint/bigint.hpp"

namespace talix::cypher::small_glwe {

// The degree-2 product of two ciphertexts before relinearisation: c0 - c1*s + c2*s^2 = m1*m2.
struct NonlinearCiphertext {
  BigUint c0;
  BigUint c1;
  BigUint c2;
};

}  // namespace talix::cypher::small_glwe
