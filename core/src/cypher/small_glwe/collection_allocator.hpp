#pragma once
#include <cstddef>
#include <span>

#include "cypher/small_glwe/residue_pair.hpp"

namespace talix::cypher::small_glwe {

// The two container factories through which generic code makes residue pairs. Stateless.
struct CollectionAllocator {
  // A pair of zeros; the requested size is ignored because the container length is fixed.
  ResiduePair (*alloc_zeroed)(std::size_t requested_size);
  // The first two elements of the sequence, each replaced by zero when the sequence is shorter.
  ResiduePair (*from_slice)(std::span<const BigUint> values);
};

// The factories that parameters install.
[[nodiscard]] CollectionAllocator default_collection_allocator() noexcept;

}  // namespace talix::cypher::small_glwe
