/*
 * Checks that SecretBuffer and WipingAllocator zero every byte of a block before it is released,
 * including capacity beyond the elements in use. RecordingAllocator counts each released block and
 * how many still held a non-zero byte. The first test shows that a plain container does leave data
 * behind, so a later count of zero shows the wipe and not a blind recorder. The counters are
 * static and shared by every test, so each test resets them right before the releases it measures.
 * The last test checks that the secret-context writers return wiping buffers sized exactly and
 * readable back.
 */
#include "forms/secret_buffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/ziruv/context_form.hpp"

namespace talix::forms {
namespace {

// What the recording allocator saw released: how many blocks, and how many still held data.
struct Releases {
  // Static, so every RecordingAllocator instantiation and every test adds to the same counts.
  static inline int total = 0;
  static inline int with_data = 0;
  static void reset() { total = with_data = 0; }
};

// std::allocator that records, for each block it releases, whether any byte was still non-zero.
template <class T>
struct RecordingAllocator {
  using value_type = T;
  RecordingAllocator() noexcept = default;
  template <class U>
  RecordingAllocator(const RecordingAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
  // Allocation goes straight to std::allocator; only deallocate records anything.
  T* allocate(std::size_t count) { return std::allocator<T>{}.allocate(count); }
  void deallocate(T* block, std::size_t count) noexcept {
    const auto* bytes = reinterpret_cast<const unsigned char*>(block);
    ++Releases::total;
    // Scans count * sizeof(T) bytes, the whole block as allocated, so stale data in spare capacity
    // counts as data too.
    if (std::any_of(bytes, bytes + count * sizeof(T), [](unsigned char b) { return b != 0; })) ++Releases::with_data;
    std::allocator<T>{}.deallocate(block, count);
  }
  // Every instance compares equal, so a container that takes over another's block may release it
  // through its own copy of the allocator.
  friend bool operator==(const RecordingAllocator&, const RecordingAllocator&) noexcept { return true; }
};

using RecordedBytes = std::vector<std::uint8_t, RecordingAllocator<std::uint8_t>>;
using RecordedText = std::basic_string<char, std::char_traits<char>, RecordingAllocator<char>>;

TEST(SecretBuffer, TheRecorderSeesDataLeftInAPlainContainer) {
  Releases::reset();
  { const RecordedBytes plain(1000, 0xab); }
  // One 1000-byte block of 0xab released unwiped: one release, and it holds data.
  EXPECT_EQ(Releases::total, 1);
  EXPECT_EQ(Releases::with_data, 1);
}

TEST(SecretBuffer, WipesItsStorageBeforeTheContainerReleasesIt) {
  Releases::reset();
  { const SecretBuffer<RecordedBytes> bytes(RecordedBytes(1000, 0xab)); }
  { const SecretBuffer<RecordedText> text(RecordedText(1000, 'x')); }
  {
    RecordedBytes grown(10, 0xcd);
    grown.reserve(4000);  // the old block is released here, before the buffer takes over
    // The outgrown 10-byte block of 0xcd was released with data inside; resetting here keeps that
    // out of the count.
    Releases::reset();
    const SecretBuffer<RecordedBytes> spare_capacity(std::move(grown));
  }
  // Only releases after the last reset count: the one 4000-byte block, whose 3990 unused bytes
  // must also be zero.
  EXPECT_EQ(Releases::total, 1);
  EXPECT_EQ(Releases::with_data, 0);
}

TEST(SecretBuffer, AMoveLeavesOneBufferToWipe) {
  Releases::reset();
  {
    SecretBuffer<RecordedBytes> first(RecordedBytes(1000, 0xab));
    const SecretBuffer<RecordedBytes> second(std::move(first));
    EXPECT_EQ(second.get().size(), 1000U);
  }
  // The moved-from buffer owns no block, so only one block is released and it is wiped once.
  EXPECT_EQ(Releases::total, 1);
  EXPECT_EQ(Releases::with_data, 0);
}

TEST(WipingAllocator, WipesEveryBlockAGrowingContainerOutgrows) {
  Releases::reset();
  {
    std::vector<std::uint32_t, WipingAllocator<std::uint32_t, RecordingAllocator<std::uint32_t>>> digits;
    for (int i = 0; i < 1000; ++i) digits.push_back(0xffffffff);
  }
  // Each outgrown block passes through WipingAllocator, which zeroes it before the recorder sees
  // it.
  EXPECT_GT(Releases::total, 5) << "every regrowth releases the block it outgrew";
  EXPECT_EQ(Releases::with_data, 0);
}

TEST(SecretBuffer, SecretContextsAreWrittenIntoWipingBuffers) {
  using Secret = const api::ziruv::SecretContext&;
  // Fixes the writers' return types at compile time, so a secret context cannot be written into a
  // plain container.
  static_assert(std::is_same_v<decltype(api::ziruv::context_to_bytes(std::declval<Secret>())), SecretBytes>);
  static_assert(std::is_same_v<decltype(api::ziruv::context_to_json(std::declval<Secret>())), SecretText>);
  const auto secret = api::ziruv::new_with_bits(api::ziruv::SecurityLevel::Bits128);
  ASSERT_TRUE(secret.has_value());
  const SecretBytes bytes = api::ziruv::context_to_bytes(*secret);
  const SecretText text = api::ziruv::context_to_json(*secret);
  // Written once into storage sized in advance: nothing was outgrown and left behind.
  EXPECT_EQ(bytes.get().capacity(), bytes.get().size());
  EXPECT_EQ(text.get().capacity(), text.get().size());
  const auto read_back = api::ziruv::secret_context_from_json(text.get());
  ASSERT_TRUE(read_back.has_value());
  // A round trip through the JSON text must give back the same secret key.
  EXPECT_EQ(read_back->encryption_key.secret_key.s, secret->encryption_key.secret_key.s);
}

}  // namespace
}  // namespace talix::forms
