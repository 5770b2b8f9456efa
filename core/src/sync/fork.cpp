#include "sync/fork.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace talix::sync {
namespace {

std::atomic<std::uint64_t> forks_since_start{0};

void count_fork_in_child() noexcept { forks_since_start.fetch_add(1, std::memory_order_relaxed); }

// Registered when the library is loaded, before any thread of it can fork. Without it a child would
// reuse its parent's random stream, so a failure (only for lack of memory) ends the process.
[[maybe_unused]] const bool fork_counter_registered = [] {
  const int error = pthread_atfork(nullptr, nullptr, count_fork_in_child);
  if (error != 0) {
    std::fprintf(stderr, "talix: cannot register the fork handler: %s\n", std::strerror(error));
    std::abort();
  }
  return true;
}();

constexpr std::uint64_t kHeld = 1;

bool free_now(std::uint64_t word, std::uint64_t forks) { return (word & kHeld) == 0 || (word >> 1) != forks; }

}  // namespace

std::uint64_t fork_count() noexcept { return forks_since_start.load(std::memory_order_relaxed); }

bool ForkSafeMutex::try_lock() noexcept {
  const std::uint64_t forks = fork_count();
  std::uint64_t seen = word_.load(std::memory_order_relaxed);
  return free_now(seen, forks) && word_.compare_exchange_strong(seen, (forks << 1) | kHeld, std::memory_order_acquire);
}

void ForkSafeMutex::lock() noexcept {
  const std::uint64_t forks = fork_count();
  std::uint64_t seen = word_.load(std::memory_order_relaxed);
  for (;;) {
    if (!free_now(seen, forks)) {
      word_.wait(seen, std::memory_order_relaxed);
      seen = word_.load(std::memory_order_relaxed);
    } else if (word_.compare_exchange_weak(seen, (forks << 1) | kHeld, std::memory_order_acquire)) {
      return;
    }
  }
}

void ForkSafeMutex::unlock() noexcept {
  word_.store(fork_count() << 1, std::memory_order_release);
  word_.notify_all();
}

}  // namespace talix::sync
