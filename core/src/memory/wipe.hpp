#pragma once
// Memory that held secret material is zeroed before it is released, and only through this header:
// containers take WipingAllocator, plain values (key words, seeds, cipher blocks) live in Wiped<T>,
// and memory owned elsewhere (GMP's limbs) is cleared with wipe_bytes.

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace talix::memory {

// Zeroes size bytes at data. explicit_bzero is never optimised away, and clears at memset's speed.
inline void wipe_bytes(void* data, std::size_t size) noexcept { explicit_bzero(data, size); }

// An allocator that zeroes every block, its whole allocated length and not only the part a
// container used, before handing it back to Upstream: a container that grew or shrank while it
// held secrets leaves no copy behind, in the blocks it outgrew or in its spare capacity.
template <class T, class Upstream = std::allocator<T>>
struct WipingAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = WipingAllocator<U, typename std::allocator_traits<Upstream>::template rebind_alloc<U>>;
  };

  WipingAllocator() noexcept = default;
  template <class U, class OtherUpstream>
  WipingAllocator(const WipingAllocator<U, OtherUpstream>&) noexcept {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] T* allocate(std::size_t count) { return Upstream{}.allocate(count); }
  void deallocate(T* block, std::size_t count) noexcept {
    wipe_bytes(block, count * sizeof(T));
    Upstream{}.deallocate(block, count);
  }

  friend bool operator==(const WipingAllocator&, const WipingAllocator&) noexcept { return true; }
};

// A vector of secret values; it may grow, shrink and be moved like any vector.
template <class T>
using WipedVector = std::vector<T, WipingAllocator<T>>;

// A plain value that is zeroed when its owner is destroyed or moved from, so that exactly one
// owner holds it at any time. Taking a value over zeroes the object it came from.
template <class T>
  requires std::is_trivially_copyable_v<T>
class Wiped {
 public:
  // A value-initialised T (zeros for arrays of numbers).
  Wiped() noexcept = default;
  explicit Wiped(T&& value) noexcept : value_(value) { wipe_bytes(&value, sizeof value); }
  Wiped(Wiped&& other) noexcept : Wiped(std::move(other.value_)) {}
  Wiped& operator=(Wiped&& other) noexcept {
    if (this != &other) {
      value_ = other.value_;
      other.wipe();
    }
    return *this;
  }
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;
  ~Wiped() { wipe(); }

  [[nodiscard]] T& operator*() noexcept { return value_; }
  [[nodiscard]] const T& operator*() const noexcept { return value_; }
  [[nodiscard]] T* operator->() noexcept { return &value_; }
  [[nodiscard]] const T* operator->() const noexcept { return &value_; }

 private:
  void wipe() noexcept { wipe_bytes(&value_, sizeof value_); }

  T value_{};
};

}  // namespace talix::memory
