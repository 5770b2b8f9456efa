#pragma once
// A written document that holds secret material (a secret context's key), owned so that its bytes
// are wiped before the memory is released. The writers size such documents exactly before they
// write, so the one allocation inside is the only place the bytes ever were.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace talix::forms {

// An allocator that zeroes every block before handing it back to Upstream: a container that grows
// while it holds secrets leaves no copy behind in the blocks it outgrew.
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
    explicit_bzero(block, count * sizeof(T));
    Upstream{}.deallocate(block, count);
  }

  friend bool operator==(const WipingAllocator&, const WipingAllocator&) noexcept { return true; }
};

template <class Buffer>  // a contiguous container: std::vector<std::uint8_t>, std::string
class SecretBuffer {
 public:
  // Takes the buffer over; its storage must not have been reallocated while it held secrets.
  explicit SecretBuffer(Buffer buffer) noexcept : buffer_(std::move(buffer)) {}
  // The source is left empty; the destructor still wipes whatever its own storage held.
  SecretBuffer(SecretBuffer&& other) noexcept : buffer_(std::move(other.buffer_)) {}
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  SecretBuffer& operator=(SecretBuffer&&) = delete;
  // Zeroes the whole capacity, not just the size, before the container releases it.
  ~SecretBuffer() {
    if (buffer_.capacity() != 0) explicit_bzero(buffer_.data(), buffer_.capacity() * sizeof(*buffer_.data()));
  }

  // The document; valid while this buffer lives. Copying it out makes a copy nobody wipes.
  [[nodiscard]] const Buffer& get() const noexcept { return buffer_; }
  // The same view, so that code reading a written document takes either kind of buffer.
  operator const Buffer&() const noexcept { return buffer_; }  // NOLINT(google-explicit-constructor)

 private:
  Buffer buffer_;
};

// The binary form of a secret document.
using SecretBytes = SecretBuffer<std::vector<std::uint8_t>>;
// The JSON form of a secret document.
using SecretText = SecretBuffer<std::string>;

}  // namespace talix::forms
