#include "memory/wipe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace talix::memory {
namespace {

// What the recording allocator saw released: how many blocks, how many still held data, and the
// length of the last one.
struct Releases {
  static inline int total = 0;
  static inline int with_data = 0;
  static inline std::size_t last_bytes = 0;
  static void reset() { total = with_data = 0; }
};

// std::allocator that records, for each block it releases, whether any byte was still non-zero.
template <class T>
struct RecordingAllocator {
  using value_type = T;
  RecordingAllocator() noexcept = default;
  template <class U>
  RecordingAllocator(const RecordingAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
  T* allocate(std::size_t count) { return std::allocator<T>{}.allocate(count); }
  void deallocate(T* block, std::size_t count) noexcept {
    const auto* bytes = reinterpret_cast<const unsigned char*>(block);
    ++Releases::total;
    Releases::last_bytes = count * sizeof(T);
    if (std::any_of(bytes, bytes + count * sizeof(T), [](unsigned char b) { return b != 0; })) ++Releases::with_data;
    std::allocator<T>{}.deallocate(block, count);
  }
  friend bool operator==(const RecordingAllocator&, const RecordingAllocator&) noexcept { return true; }
};

template <class T>
using RecordedVector = std::vector<T, WipingAllocator<T, RecordingAllocator<T>>>;

TEST(WipingAllocator, TheRecorderSeesDataLeftInAPlainContainer) {
  Releases::reset();
  { const std::vector<std::uint8_t, RecordingAllocator<std::uint8_t>> plain(1000, 0xab); }
  EXPECT_EQ(Releases::total, 1);
  EXPECT_EQ(Releases::with_data, 1);
  // A wipe of the elements in use only, as a wrapper zeroing size() elements would do.
  {
    std::vector<std::uint8_t, RecordingAllocator<std::uint8_t>> shrunk(1000, 0xab);
    shrunk.resize(10);
    std::fill(shrunk.begin(), shrunk.end(), 0);
  }
  EXPECT_EQ(Releases::total, 2);
  EXPECT_EQ(Releases::with_data, 2);
}

TEST(WipingAllocator, DeallocateZeroesTheWholeBlockItIsGiven) {
  WipingAllocator<std::uint32_t, RecordingAllocator<std::uint32_t>> allocator;
  std::uint32_t* const block = allocator.allocate(100);
  std::fill_n(block, 100, 0xffffffff);
  Releases::reset();
  allocator.deallocate(block, 100);
  EXPECT_EQ(Releases::total, 1);
  EXPECT_EQ(Releases::last_bytes, 400U);
  EXPECT_EQ(Releases::with_data, 0);
}

TEST(WipingAllocator, WipesTheSpareCapacityAContainerNoLongerUses) {
  // Each buffer is released holding secrets beyond its size: a wipe of size() elements leaves them.
  const struct {
    void (*shrink)(RecordedVector<std::uint8_t>&);
    const char* why;
  } kCases[] = {
      {[](RecordedVector<std::uint8_t>& v) { v.resize(10); }, "resized smaller"},
      {[](RecordedVector<std::uint8_t>& v) { v.clear(); }, "cleared"},
      {[](RecordedVector<std::uint8_t>& v) { v.pop_back(); }, "one element removed"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    Releases::reset();
    {
      RecordedVector<std::uint8_t> secret(1000, 0xab);
      c.shrink(secret);
      ASSERT_EQ(secret.capacity(), 1000U);
    }
    EXPECT_EQ(Releases::total, 1);
    EXPECT_EQ(Releases::last_bytes, 1000U);
    EXPECT_EQ(Releases::with_data, 0);
  }
}

TEST(WipingAllocator, WipesEveryBlockAGrowingContainerOutgrows) {
  Releases::reset();
  {
    RecordedVector<std::uint32_t> digits;
    for (int i = 0; i < 1000; ++i) digits.push_back(0xffffffff);
  }
  EXPECT_GT(Releases::total, 5) << "every regrowth releases the block it outgrew";
  EXPECT_EQ(Releases::with_data, 0);
}

TEST(WipingAllocator, AMovedContainerIsWipedOnceByItsNewOwner) {
  Releases::reset();
  {
    RecordedVector<std::uint8_t> first(1000, 0xab);
    const RecordedVector<std::uint8_t> second(std::move(first));
    EXPECT_EQ(second.size(), 1000U);
  }
  EXPECT_EQ(Releases::total, 1);
  EXPECT_EQ(Releases::with_data, 0);
}

using Key = std::array<std::uint32_t, 8>;
constexpr Key kKey = {1, 2, 3, 4, 5, 6, 7, 8};

// Reads the bytes through volatile access: they may be what a destroyed owner left in its storage,
// which the compiler would otherwise treat as no longer holding a value.
bool all_zero(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

TEST(Wiped, DestructionZeroesTheValue) {
  alignas(Wiped<Key>) std::array<unsigned char, sizeof(Wiped<Key>)> storage{};
  Key source = kKey;
  auto* const owner = new (storage.data()) Wiped<Key>(std::move(source));
  EXPECT_EQ(**owner, kKey);
  EXPECT_FALSE(all_zero(storage.data(), storage.size()));
  owner->~Wiped();
  EXPECT_TRUE(all_zero(storage.data(), storage.size()));
}

TEST(Wiped, TakingOverAValueZeroesWhereItCameFrom) {
  Key source = kKey;
  Wiped<Key> first(std::move(source));
  EXPECT_TRUE(all_zero(source.data(), sizeof source));  // NOLINT(bugprone-use-after-move): the wipe is the point
  Wiped<Key> second(std::move(first));
  EXPECT_EQ(*second, kKey);
  EXPECT_EQ(*first, Key{});  // NOLINT(bugprone-use-after-move)
  Wiped<Key> third;
  EXPECT_EQ(*third, Key{});
  third = std::move(second);
  EXPECT_EQ(*third, kKey);
  EXPECT_EQ(*second, Key{});  // NOLINT(bugprone-use-after-move)
}

}  // namespace
}  // namespace talix::memory
