#include "cypher/small_glwe/ciphertext.hpp"

#include "cypher/small_glwe/math/implementations.hpp"
#include "fault/fault.hpp"

namespace talix::cypher::small_glwe {

namespace {

// Only a ciphertext forged in storage can have more mask elements than the container holds;
// viewing one would read past the pair.
void require_valid_degree(const Ciphertext& ct) {
  if (!ct.has_valid_degree()) throw InternalFault("ciphertext degree exceeds the container");
}

}  // namespace

std::span<const BigUint> Ciphertext::mask() const {
  require_valid_degree(*this);
  return std::span<const BigUint>(bm).subspan(1, dg.value);
}

std::span<BigUint> Ciphertext::mask_mut() {
  require_valid_degree(*this);
  return std::span<BigUint>(bm).subspan(1, dg.value);
}

Ciphertext Ciphertext::scale(const BigUint& scalar, const BigUint& modulus,
                             const CollectionAllocator& allocator) const {
  // Every element is scaled, including any beyond the degree, so the copy carries the whole pair.
  ResiduePair scaled = allocator.from_slice(bm);
  for (BigUint& element : scaled) math::mod_prod_into(element, element, scalar, modulus);
  return Ciphertext{dg, std::move(scaled), lv};
}

}  // namespace talix::cypher::small_glwe
