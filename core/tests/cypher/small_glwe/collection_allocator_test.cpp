/*
 * Checks that the default collection allocator yields exactly two residues every time.
 * alloc_zeroed gives two zeros whatever size is requested, and from_slice pads a shorter sequence
 * with zeros and drops everything past the second element.
 */
#include "cypher/small_glwe/collection_allocator.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "small_ciphertext.hpp"

namespace talix::cypher::small_glwe {
namespace {

TEST(CollectionAllocator, AllocZeroedIgnoresTheRequestedSize) {
  const CollectionAllocator allocator = default_collection_allocator();
  for (const std::size_t requested : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
    SCOPED_TRACE(requested);
    EXPECT_EQ(allocator.alloc_zeroed(requested), (ResiduePair{big(0), big(0)}));
  }
}

TEST(CollectionAllocator, FromSlicePadsWithZerosAndCutsToTwo) {
  const CollectionAllocator allocator = default_collection_allocator();
  // A value far above 64 bits checks that from_slice keeps large residues whole.
  const BigUint x = BigUint::pow(2, 3000) + big(7);
  const BigUint y(11);
  const BigUint z(13);
  const struct {
    std::vector<BigUint> values;
    ResiduePair expected;
    const char* why;
  } kCases[] = {
      {{}, {big(0), big(0)}, "empty sequence"},
      {{x}, {x, big(0)}, "one element padded"},
      {{x, y}, {x, y}, "exactly two"},
      {{x, y, z}, {x, y}, "extra elements dropped"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(allocator.from_slice(c.values), c.expected);
  }
}

}  // namespace
}  // namespace talix::cypher::small_glwe
