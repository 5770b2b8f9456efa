/*
 * Checks the mask view, the degree guard and scaling of a ciphertext. Each one is built by the
 * shared ciphertext helper from degree, body, mask and an optional level, in that order.
 */
#include "cypher/small_glwe/ciphertext.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "cypher/small_glwe/collection_allocator.hpp"
#include "fault/fault.hpp"
#include "small_ciphertext.hpp"

namespace talix::cypher::small_glwe {
namespace {

TEST(Ciphertext, MaskViewsTheElementsAfterTheBody) {
  Ciphertext ct = ciphertext(1, 5, 9);
  ASSERT_EQ(ct.mask().size(), 1u);
  EXPECT_EQ(ct.mask()[0], big(9));
  // The mask is a view into the stored elements, not a copy: its data pointer is the second
  // element's address, and writes through mask_mut change the ciphertext.
  EXPECT_EQ(ct.mask().data(), &ct.bm[1]);
  ct.mask_mut()[0] = big(4);
  EXPECT_EQ(ct.bm[1], big(4));

  // With degree 0 both views are empty, although a second element is still stored.
  Ciphertext without_mask = ciphertext(0, 5, 9);
  EXPECT_TRUE(without_mask.mask().empty());
  EXPECT_TRUE(without_mask.mask_mut().empty());
}

TEST(Ciphertext, DegreeAboveOneCannotBeViewed) {
  Ciphertext forged = ciphertext(2, 5, 9);
  EXPECT_FALSE(forged.has_valid_degree());
  EXPECT_THROW((void)forged.mask(), InternalFault);
  EXPECT_THROW((void)forged.mask_mut(), InternalFault);
  // The guard also throws for the largest Degree value, not just for 2.
  forged.dg = Degree{UINT64_MAX};
  EXPECT_THROW((void)forged.mask(), InternalFault);
  EXPECT_TRUE(ciphertext(1, 0, 0).has_valid_degree());
  EXPECT_TRUE(ciphertext(0, 0, 0).has_valid_degree());
}

TEST(Ciphertext, ScaleMultipliesEveryElementModuloTheModulus) {
  const CollectionAllocator allocator = default_collection_allocator();
  const struct {
    Ciphertext input;
    std::uint64_t scalar;
    Ciphertext expected;
    const char* why;
  } kCases[] = {
      {ciphertext(1, 5, 9, 2), 3, ciphertext(1, 15, 27, 2), "small values stay as they are"},
      {ciphertext(1, 50, 90, 2), 3, ciphertext(1, 49, 68, 2), "products are reduced"},
      {ciphertext(0, 5, 9), 3, ciphertext(0, 15, 27), "elements beyond the degree are scaled too"},
      {ciphertext(1, 5, 9, 4), 0, ciphertext(1, 0, 0, 4), "scaling by zero keeps degree and level"},
      {ciphertext(2, 5, 9), 2, ciphertext(2, 10, 18), "any degree: the whole pair is scaled"},
  };
  // Modulus 101 makes the reduction visible: 50 * 3 = 150 gives 49 and 90 * 3 = 270 gives 68,
  // while 15 and 27 pass unchanged.
  const BigUint modulus(101);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const Ciphertext input_before = c.input;
    EXPECT_EQ(c.input.scale(big(c.scalar), modulus, allocator), c.expected);
    // scale returns a new ciphertext; the input must still equal the copy taken before the call.
    EXPECT_EQ(c.input, input_before);
  }
}

TEST(Ciphertext, ScaleByAZeroModulusIsAFault) {
  // A zero modulus throws InternalFault instead of returning a result.
  EXPECT_THROW((void)ciphertext(1, 5, 9).scale(big(3), BigUint(), default_collection_allocator()), InternalFault);
}

}  // namespace
}  // namespace talix::cypher::small_glwe
