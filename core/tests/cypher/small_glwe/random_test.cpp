/*
 * Tests the ChaCha block function and SimpleRandomGenerator, which draws from a block stream keyed
 * by a 32-byte seed. The block function is pinned to fixed words at 20 rounds and at
 * kChaChaRounds. ReferenceStream rebuilds the generator's word stream so draws can be traced word
 * by word. A range takes as many 32-bit words as its width's bit length needs, keeps only the top
 * bits of the last word, and rejects values at or above the width. Copies of a generator share one
 * stream, so const handles draw in turn, a fault poisons the shared state, and a forked child must
 * not repeat its parent's words.
 */
#include "cypher/small_glwe/random.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "fault/fault.hpp"

namespace talix::cypher::small_glwe {
namespace {

using Words = std::array<std::uint32_t, 16>;

// The key 00 01 02 ... 1f, as bytes and as the little-endian words the cipher reads.
std::array<std::uint8_t, 32> counting_seed() {
  // Seed byte i holds i, the same bytes kCountingKey spells as words.
  std::array<std::uint8_t, 32> seed{};
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i);
  return seed;
}
constexpr std::array<std::uint32_t, 8> kCountingKey = {0x03020100, 0x07060504, 0x0b0a0908, 0x0f0e0d0c,
                                                       0x13121110, 0x17161514, 0x1b1a1918, 0x1f1e1d1c};

// Dereferences without a check, so it is only called on well-formed digit strings.
BigUint parse(const char* decimal) { return *BigUint::from_decimal(decimal); }

// A failed draw is recorded with a non-fatal EXPECT and a default BigUint is returned, so the
// calling test goes on and reports the mismatch too.
BigUint draw(const SimpleRandomGenerator& generator, const BigUint& lbound, const BigUint& ubound) {
  auto value = generator.range(lbound, ubound);
  EXPECT_TRUE(value.has_value());
  return value.has_value() ? std::move(*value) : BigUint();
}

// The generator's word stream rebuilt from the block function alone: blocks in counter order.
class ReferenceStream {
 public:
  // The block counter starts at 0 and the nonce is 0. index_ starts at 16, so the first call
  // builds block 0 before returning its first word.
  std::uint32_t next() {
    if (index_ == 16) {
      block_ = chacha_block(kCountingKey, counter_++, 0, kChaChaRounds);
      index_ = 0;
    }
    return block_[index_++];
  }

 private:
  Words block_{};
  std::uint64_t counter_ = 0;
  std::size_t index_ = 16;
};

TEST(ChaCha, BlockFunctionAtTwentyRoundsMatchesTheRfc8439Vector) {
  // RFC 8439, 2.3.2: counter 1 and nonce 00:00:00:09:00:00:00:4a:00:00:00:00 fill words 12 to 15.
  const std::uint64_t counter_and_nonce_head = 1 | std::uint64_t{0x09000000} << 32;
  const std::uint64_t nonce_tail = 0x4a000000;
  const Words expected = {0xe4e7f110, 0x15593bd1, 0x1fdd0f50, 0xc47120a3, 0xc7f4d1c7, 0x0368c033,
                          0x9aaa2204, 0x4e6cd4c3, 0x466482d2, 0x09aa9f07, 0x05d7c214, 0xa2028bd9,
                          0xd19c12b5, 0xb94e16de, 0xe883d0cb, 0x4e3c50a2};
  EXPECT_EQ(chacha_block(kCountingKey, counter_and_nonce_head, nonce_tail, 20), expected);
}

// These rows use kChaChaRounds, the count ReferenceStream uses and against which the generator's
// draws are traced.
TEST(ChaCha, BlockFunctionAtTwelveRoundsMatchesTheKnownWords) {
  const struct {
    std::array<std::uint32_t, 8> key;
    std::uint64_t counter;
    Words expected;
    const char* why;
  } kCases[] = {
      {{},
       0,
       {0x6a9af49b, 0x53f95507, 0x12ce1f81, 0xd583265f, 0xbbc32904, 0x1474e049, 0xa589007e, 0x5f15ae2e,
        0x79f86405, 0xc0e37ad2, 0x3428e82c, 0x798cfaac, 0x2c9f623a, 0x1969dea0, 0x2fe80b61, 0xbe261341},
       "zero key, block 0 (its bytes read as little-endian words)"},
      {kCountingKey,
       0,
       {0xfff931f2, 0x5ec67ad1, 0x25f30544, 0xaa40e9d7, 0x1f601349, 0xbc46bec2, 0xc3cac3e9, 0x361a1ad9,
        0x08b34059, 0x9f7c85c2, 0x54e2d629, 0x9ad42885, 0x0a1b2b61, 0x165d76e6, 0xfbae85e5, 0x79883646},
       "key 00..1f, block 0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(chacha_block(c.key, c.counter, 0, kChaChaRounds), c.expected);
  }
}

// Each block yields 16 words, so block 4 starts at stream word 4 · 16 = 64. Only its first six
// words are pinned.
TEST(ChaCha, FifthBlockStartsAtStreamWord64) {
  const Words block4 = chacha_block(kCountingKey, 4, 0, kChaChaRounds);
  const std::array<std::uint32_t, 6> expected = {0x56e96aa5, 0x5d537674, 0xdad147b0,
                                                 0xade94004, 0x465f4ee9, 0xf3f02d7f};
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), block4.begin()));
}

// All rows draw from one generator in order, so each expectation depends on the words the earlier
// rows consumed, rejected attempts included.
TEST(SimpleRandomGenerator, SuccessiveDrawsFromASeedMatchTheKnownValues) {
  const SimpleRandomGenerator generator = SimpleRandomGenerator::from_seed(counting_seed());
  const struct {
    BigUint ubound;
    BigUint expected;
    const char* why;
  } kDraws[] = {
      {BigUint(1), BigUint(0), "the first word has its top bit set and is rejected"},
      {BigInt::pow(2, 32), BigUint(3284845545), "two words per attempt, the third attempt accepted"},
      {BigUint(1000), BigUint(34), "ten bits of one word"},
      {BigInt::pow(2, 32) + BigUint(1), BigUint(2675738050), "just above one word"},
      {BigInt::pow(10, 40), parse("5438777906120124059295556774933644454021"), "five words, top one shifted"},
      {BigInt::pow(2, 64), BigUint(16173054648362138220U), "three words, one bit of the third"},
  };
  for (const auto& d : kDraws) {
    SCOPED_TRACE(d.why);
    EXPECT_EQ(draw(generator, BigUint(0), d.ubound), d.expected);
  }
}

// Twenty repetitions make sure that rejected attempts and later words still yield only the lower
// bound.
TEST(SimpleRandomGenerator, SingleValueRangesAlwaysGiveTheirLowerBound) {
  const SimpleRandomGenerator generator = SimpleRandomGenerator::from_seed(counting_seed());
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(draw(generator, BigUint(0), BigUint(1)), BigUint(0));
    EXPECT_EQ(draw(generator, BigUint(5), BigUint(6)), BigUint(5));
  }
}

TEST(SimpleRandomGenerator, ABoundOfTwoToThe32DrawsTwoWordsAndKeepsOneBitOfTheSecond) {
  // Crosses the 64-word buffer several times, so refills are checked against the block function too.
  const SimpleRandomGenerator generator = SimpleRandomGenerator::from_seed(counting_seed());
  ReferenceStream stream;
  const BigUint bound = BigInt::pow(2, 32);
  int rejected = 0;
  for (int i = 0; i < 100; ++i) {
    std::uint32_t low = stream.next();
    // The second word contributes only its top bit, as bit 32. When that bit is set the value
    // would be at least 2^32, so the attempt is rejected and a fresh pair begins.
    while (stream.next() >> 31 != 0) {
      ++rejected;
      low = stream.next();
    }
    EXPECT_EQ(draw(generator, BigUint(0), bound), BigUint(low));
  }
  // Ensures the rejection path was actually exercised, not only the first-attempt path.
  EXPECT_GT(rejected, 0);
}

// Two generators from one seed stay in lockstep, so a draw in [l, l + w) must equal l plus the
// matching draw in [0, w).
TEST(SimpleRandomGenerator, ANonZeroLowerBoundShiftsADrawBelowTheWidth) {
  const SimpleRandomGenerator shifted = SimpleRandomGenerator::from_seed(counting_seed());
  const SimpleRandomGenerator plain = SimpleRandomGenerator::from_seed(counting_seed());
  const BigUint lbound = BigInt::pow(3, 100);
  const BigUint width = BigInt::pow(7, 50);
  for (int i = 0; i < 50; ++i) {
    const BigUint value = draw(shifted, lbound, lbound + width);
    EXPECT_EQ(value, lbound + draw(plain, BigUint(0), width));
    EXPECT_GE(value, lbound);
    EXPECT_LT(value, lbound + width);
  }
}

TEST(SimpleRandomGenerator, DrawsStayBelowTheBoundAndReachItsTopBit) {
  const SimpleRandomGenerator generator = SimpleRandomGenerator::from_seed(counting_seed());
  const struct {
    BigUint bound;
    const char* why;
  } kCases[] = {
      {BigUint(2), "one bit"},
      {BigUint(1000), "ten bits"},
      {BigInt::pow(2, 64) - BigUint(1), "exactly two full words"},
      {BigInt::pow(2, 96), "a power of two: one bit of the fourth word"},
      {BigUint(3) * BigInt::pow(2, 2047), "2049 bits, the top word holding one bit"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    std::size_t longest = 0;
    for (int i = 0; i < 64; ++i) {
      const BigUint value = draw(generator, BigUint(0), c.bound);
      EXPECT_LT(value, c.bound);
      longest = std::max(longest, value.bit_length());
    }
    // The largest bit length among 64 draws must reach that of bound − 1. This shows the top kept
    // bit is really drawn and not masked away.
    EXPECT_EQ(longest, (c.bound - BigUint(1)).bit_length());
  }
}

// Each case uses a fresh generator, since the fault leaves it unusable: after the failed
// assertion, every later draw, even over a valid range, returns MutexPoison.
TEST(SimpleRandomGenerator, AnEmptyOrInvertedRangeFaultsAndPoisonsTheGenerator) {
  const struct {
    std::uint64_t lbound;
    std::uint64_t ubound;
    const char* why;
  } kCases[] = {
      {5, 5, "empty range"},
      {6, 5, "inverted range"},
      {0, 0, "zero upper bound"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const SimpleRandomGenerator generator = SimpleRandomGenerator::from_seed(counting_seed());
    try {
      (void)generator.range(BigUint(c.lbound), BigUint(c.ubound));
      ADD_FAILURE() << "no fault";
    } catch (const InternalFault& fault) {
      EXPECT_EQ(std::string(fault.what()), "assertion failed: *lbound < *ubound");
    }
    for (int i = 0; i < 2; ++i) {
      const auto after = generator.range(BigUint(0), BigUint(10));
      ASSERT_FALSE(after.has_value());
      EXPECT_EQ(error::debug(after.error()), "MutexPoison");
    }
  }
}

TEST(SimpleRandomGenerator, ConcurrentDrawsThroughSharedHandlesEachTakeAContiguousRun) {
  // Draws are serialised whole, so two threads share out exactly the values one thread would draw.
  const SimpleRandomGenerator sequential = SimpleRandomGenerator::from_seed(counting_seed());
  const SimpleRandomGenerator shared = SimpleRandomGenerator::from_seed(counting_seed());
  const BigUint bound = BigInt::pow(10, 30);
  constexpr int kPerThread = 200;

  std::vector<BigUint> expected;
  for (int i = 0; i < 2 * kPerThread; ++i) expected.push_back(draw(sequential, BigUint(0), bound));

  std::array<std::vector<BigUint>, 2> drawn;
  std::vector<std::thread> threads;
  for (auto& out : drawn) {
    // The lambda copies the handle, and the copy draws from the same stream as shared. That is why
    // the two threads together must give the sequential values.
    threads.emplace_back([handle = shared, &out, &bound] {
      for (int i = 0; i < kPerThread; ++i) out.push_back(*handle.range(BigUint(0), bound));
    });
  }
  for (auto& thread : threads) thread.join();

  std::vector<BigUint> all = drawn[0];
  all.insert(all.end(), drawn[1].begin(), drawn[1].end());
  // The split between the threads varies from run to run, so both sides are sorted and compared as
  // multisets of the first 400 values.
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
}

// Two independent 256-bit draws coincide only by vanishing chance.
TEST(SimpleRandomGenerator, EntropySeededGeneratorsAreUnrelated) {
  const SimpleRandomGenerator first = SimpleRandomGenerator::from_entropy();
  const SimpleRandomGenerator second = SimpleRandomGenerator::from_entropy();
  const BigUint bound = BigInt::pow(2, 256);
  const BigUint a = draw(first, BigUint(0), bound);
  const BigUint b = draw(second, BigUint(0), bound);
  EXPECT_NE(a, b);
  EXPECT_LT(a, bound);
  EXPECT_LT(b, bound);
}

// Forks; the child draws one value below bound and hands it back through a pipe as decimal text, then
// ends without running the parent's exit handlers.
BigUint draw_in_forked_child(const SimpleRandomGenerator& generator, const BigUint& bound) {
  std::array<int, 2> pipe_ends{};
  if (pipe(pipe_ends.data()) != 0) {
    ADD_FAILURE() << "pipe failed";
    return BigUint();
  }
  const pid_t child = fork();
  // Child branch: it draws through the generator state it inherited at fork.
  if (child == 0) {
    close(pipe_ends[0]);
    const auto value = generator.range(BigUint(0), bound);
    // On a failed draw the child sends empty text, which the parent cannot parse and turns into a
    // default BigUint.
    const std::string text = value ? value->to_decimal() : std::string();
    const bool sent = write(pipe_ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    _exit(value && sent ? 0 : 1);
  }
  // The parent closes its write end, so read reaches end of file once the child has exited.
  close(pipe_ends[1]);
  std::string text;
  std::array<char, 64> chunk{};
  ssize_t got = 0;
  while ((got = read(pipe_ends[0], chunk.data(), chunk.size())) > 0) text.append(chunk.data(), static_cast<std::size_t>(got));
  close(pipe_ends[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not draw";
  // A failed child is reported by the status check above; value_or only keeps the function
  // returning.
  return BigUint::from_decimal(text).value_or(BigUint());
}

TEST(SimpleRandomGenerator, AForkedChildNeverContinuesItsParentsStream) {
  const struct {
    SimpleRandomGenerator generator;
    const char* why;
  } kCases[] = {
      {SimpleRandomGenerator::from_seed(counting_seed()), "seeded: the parent's stream is known in advance"},
      {SimpleRandomGenerator::from_entropy(), "seeded from the operating system"},
  };
  const BigUint bound = BigInt::pow(2, 256);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    // One draw first, so the parent's buffer holds words the child would otherwise hand out next.
    (void)draw(c.generator, BigUint(0), bound);
    // Both children start from the same parent state. They must differ from each other and from
    // the parent's next draw.
    const BigUint first_child = draw_in_forked_child(c.generator, bound);
    const BigUint second_child = draw_in_forked_child(c.generator, bound);
    const BigUint parent = draw(c.generator, BigUint(0), bound);
    EXPECT_NE(first_child, parent);
    EXPECT_NE(second_child, parent);
    EXPECT_NE(first_child, second_child);
  }
}

// The reference generator never forks, so the forked parent's draws must match it one for one,
// while each child's value differs from the parent's next one.
TEST(SimpleRandomGenerator, ForkingLeavesTheParentsSeededStreamUnchanged) {
  const SimpleRandomGenerator forked = SimpleRandomGenerator::from_seed(counting_seed());
  const SimpleRandomGenerator reference = SimpleRandomGenerator::from_seed(counting_seed());
  const BigUint bound = BigInt::pow(10, 40);
  for (int i = 0; i < 3; ++i) {
    const BigUint in_child = draw_in_forked_child(forked, bound);
    const BigUint expected = draw(reference, BigUint(0), bound);
    EXPECT_EQ(draw(forked, BigUint(0), bound), expected);
    EXPECT_NE(in_child, expected);
  }
}

}  // namespace
}  // namespace talix::cypher::small_glwe
