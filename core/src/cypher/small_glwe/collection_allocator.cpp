/*
 * Supplies the default CollectionAllocator as two plain functions that return fixed-size
 * ResiduePairs, either default zeros or copied from the front of a slice. A longer slice is cut
 * short, and a shorter one leaves trailing zeros.
 */
#include "cypher/small_glwe/collection_allocator.hpp"

#include <algorithm>

namespace talix::cypher::small_glwe {

namespace {

ResiduePair alloc_zeroed_pair(std::size_t /*requested_size*/) { return ResiduePair{}; }

ResiduePair pair_from_slice(std::span<const BigUint> values) {
  ResiduePair pair;
  const std::size_t copied = std::min(values.size(), pair.size());
  std::copy_n(values.begin(), copied, pair.begin());
  return pair;
}

}  // namespace

CollectionAllocator default_collection_allocator() noexcept {
  return CollectionAllocator{&alloc_zeroed_pair, &pair_from_slice};
}

}  // namespace talix::cypher::small_glwe
