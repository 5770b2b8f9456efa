#pragma once
#include <compare>
#include <cstdint>

namespace talix::cypher::small_glwe {

// The number of mask elements of a ciphertext (1 for every ciphertext the system makes).
struct Degree {
  std::uint64_t value = 0;
  friend constexpr auto operator<=>(const Degree&, const Degree&) = default;
};

}  // namespace talix::cypher::small_glwe
