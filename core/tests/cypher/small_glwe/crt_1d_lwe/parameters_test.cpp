/*
 * Tests Parameters::new_with_random. Whatever the modulus, fresh parameters hold the same
 * constants, keep the generator they were given from the start of its stream, install the default
 * allocator and emit one trace record. The ParametersError variants are checked for their debug
 * strings.
 */
#include "cypher/small_glwe/crt_1d_lwe/parameters.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "recording_sink.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {
namespace {

// A 32-byte seed filled with one byte. Equal fills give equal streams, which lets a twin generator
// replay the draws.
SimpleRandomGenerator seeded(std::uint8_t fill) {
  std::array<std::uint8_t, 32> seed{};
  seed.fill(fill);
  return SimpleRandomGenerator::from_seed(seed);
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
// void.
Parameters make(const BigUint& modulus) {
  auto parameters = Parameters::new_with_random(modulus, seeded(7));
  EXPECT_TRUE(parameters.has_value());
  return std::move(*parameters);
}

// Moduli from 1 up to a 5,120-bit product all give degree 1, delta 1, precision 2 and ten = 10,
// with no encryption of one precomputed yet.
TEST(Parameters, FreshParametersHoldTheFixedConstantsWhateverTheModulus) {
  const BigUint p1 = BigInt::pow(2, 2048) + BigInt::pow(2, 217) + BigUint(2935);
  const BigUint p2 = BigInt::pow(2, 2048) + BigInt::pow(2, 593) + BigUint(1325);
  const BigUint shadow = BigInt::pow(2, 127) - BigUint(1);
  const struct {
    BigUint modulus;
    const char* why;
  } kCases[] = {
      {BigUint(1), "the smallest modulus"},
      {BigUint(105), "basis (3, 5) with shadow 7"},
      {p1 * p2 * shadow, "two 2049-bit primes and a shadow"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const Parameters parameters = make(c.modulus);
    EXPECT_EQ(parameters.degree, Degree{1});
    EXPECT_EQ(parameters.delta, BigUint(1));
    EXPECT_EQ(parameters.modulus, c.modulus);
    EXPECT_EQ(parameters.floating_point_precision, 2U);
    EXPECT_EQ(parameters.ten, BigUint(10));
    EXPECT_FALSE(parameters.enc_of_1.has_value());
    EXPECT_TRUE(parameters.allocator.has_value());
  }
}

TEST(Parameters, KeepTheGeneratorTheyAreGiven) {
  const Parameters parameters = make(BigUint(1000));
  const SimpleRandomGenerator twin = seeded(7);
  const BigUint bound = BigInt::pow(2, 200);
  // Four draws below 2^200 match the twin seeded with 7, so constructing the parameters consumed
  // no draws.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(*parameters.random.range(BigUint(0), bound), *twin.range(BigUint(0), bound));
}

TEST(Parameters, InstallTheDefaultAllocator) {
  const Parameters parameters = make(BigUint(1000));
  ASSERT_TRUE(parameters.allocator.has_value());
  const CollectionAllocator expected = default_collection_allocator();
  // The allocator's entry points are compared by function address against a fresh default
  // allocator.
  EXPECT_EQ(parameters.allocator->alloc_zeroed, expected.alloc_zeroed);
  EXPECT_EQ(parameters.allocator->from_slice, expected.from_slice);
}

TEST(Parameters, InstantiationIsTracedUnderTheParametersTarget) {
  const log::RecordingSink sink;
  (void)make(BigUint(15));
  // Exactly one record is expected: a trace at the parameters module target.
  const std::vector<log::Record> expected = {
      {log::Level::Trace, "talix::cypher::small_glwe::crt_1d_lwe::parameters", "instantiating parameters"}};
  EXPECT_EQ(sink.records, expected);
}

TEST(ParametersError, DebugRenderingNamesTheVariantAndItsPayload) {
  const struct {
    ParametersError error;
    const char* text;
  } kCases[] = {
      {error::Flag<"DegreeConversion">{}, "DegreeConversion"},
      {error::Wrapped<"CrtEngineCreation", CrtEngineError>{CrtEngineError{}},
       "CrtEngineCreation(InversesGeneration(NoInverseMod))"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error::debug(c.error), c.text);
  }
}

}  // namespace
}  // namespace talix::cypher::small_glwe::crt_1d_lwe
