#pragma once
// Forks seen from the child's side, and a lock that a fork leaves free in the child. A thread that
// held a lock when another thread forked does not exist in the child, so the child's copy of that
// lock would otherwise stay held forever.

#include <atomic>
#include <cstdint>

namespace talix::sync {

// Forks counted on the child's side since the process started: a child starts with its parent's
// count plus one. State that a fork copies (a random stream, a lock held by a thread the child does
// not have) remembers the count it was made under and so notices the fork.
[[nodiscard]] std::uint64_t fork_count() noexcept;

// A mutex (Lockable) whose holder at a fork does not hold it in the child. Only for data that the
// child can trust although a holder was cut off in the middle of its section: data that the holders
// only read, or that the child rebuilds before use.
class ForkSafeMutex {
 public:
  ForkSafeMutex() noexcept = default;
  ForkSafeMutex(const ForkSafeMutex&) = delete;
  ForkSafeMutex& operator=(const ForkSafeMutex&) = delete;

  [[nodiscard]] bool try_lock() noexcept;
  void lock() noexcept;
  void unlock() noexcept;

 private:
  // The fork count of the holder, shifted left by one, with the low bit set while held: a word held
  // under an older count was held by a thread of an ancestor process, and counts as free.
  std::atomic<std::uint64_t> word_{0};
};

}  // namespace talix::sync
