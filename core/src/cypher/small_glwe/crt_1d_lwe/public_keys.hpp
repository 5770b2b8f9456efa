#pragma once
#include <optional>
#include <variant>
#include <vector>

#include "cypher/small_glwe/ciphertext.hpp"
#include "cypher/small_glwe/public_key.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {

// The public encryptions that let a public context compute: e1 encrypts 1.0 (at the precision when
// made), em1 encrypts p1 - 1. p, ep and epo are carried and stored but never filled.
struct PublicKeys {
  std::optional<PublicKey> p;
  std::optional<std::vector<Ciphertext>> ep;
  Ciphertext e1;
  std::optional<std::vector<Ciphertext>> epo;
  Ciphertext em1;
  friend bool operator==(const PublicKeys&, const PublicKeys&) = default;
};

}  // namespace talix::cypher::small_glwe::crt_1d_lwe
