#pragma once
// Waiting a few microseconds without sleeping. On a virtual machine a thread that sleeps on a lock
// is woken tens of microseconds after the lock is freed; when the holder keeps it for well under
// that, retrying in a loop for a short, bounded time gets it far sooner.

#include <chrono>

namespace talix::sync {

// Calls ready() until it returns true or limit has passed; returns its last answer.
template <class Ready>
[[nodiscard]] bool spin_until(Ready&& ready, std::chrono::nanoseconds limit) {
  const auto give_up_at = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= give_up_at) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();  // lets the other hyperthread of the core run while this one waits
#endif
  }
  return true;
}

}  // namespace talix::sync
