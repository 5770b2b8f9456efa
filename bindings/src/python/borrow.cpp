#include "python/borrow.hpp"

#include <algorithm>
#include <vector>

#include "python/interpreter_lock.hpp"
#include "sync/fork.hpp"

namespace razozar::python {
namespace {

constexpr std::uint64_t kOneReader = 1;
constexpr std::uint64_t kOneWriter = std::uint64_t{1} << 32;

std::uint64_t readers(std::uint64_t state) { return state & (kOneWriter - 1); }
std::uint64_t writers(std::uint64_t state) { return state >> 32; }

// The gates this thread reads, innermost last (reads nest when a log handler re-enters the module).
thread_local std::vector<const BorrowGate*> gates_read_here;

bool read_here(const BorrowGate* gate) {
  return std::find(gates_read_here.begin(), gates_read_here.end(), gate) != gates_read_here.end();
}

// Blocks until done(state) holds. Called without the interpreter lock.
template <class Done>
void wait_until(std::atomic<std::uint64_t>& state, Done done) {
  for (std::uint64_t seen = state.load(); !done(seen); seen = state.load()) state.wait(seen);
}

}  // namespace

void BorrowGate::forget_other_threads_after_fork() noexcept {
  const std::uint64_t forks = talix::sync::fork_count();
  if (forks == fork_count_) return;
  fork_count_ = forks;
  // The forking thread may itself be reading (a fork from a log handler): those reads go on.
  state_.store(static_cast<std::uint64_t>(std::count(gates_read_here.begin(), gates_read_here.end(), this)));
}

void BorrowGate::begin_read() {
  forget_other_threads_after_fork();
  std::uint64_t seen = state_.load();
  for (;;) {
    if (writers(seen) != 0 && !read_here(this)) {
      // Taking the lock back may end this thread at interpreter exit; nothing is counted yet then.
      PyThreadState* const thread = PyEval_SaveThread();
      wait_until(state_, [](std::uint64_t state) { return writers(state) == 0; });
      take_lock_back(thread);
      seen = state_.load();
      continue;
    }
    if (state_.compare_exchange_weak(seen, seen + kOneReader)) break;
  }
  gates_read_here.push_back(this);
}

void BorrowGate::end_read() noexcept {
  gates_read_here.erase(std::find(gates_read_here.rbegin(), gates_read_here.rend(), this).base() - 1);
  const std::uint64_t before = state_.fetch_sub(kOneReader);
  if (readers(before) == 1 && writers(before) != 0) state_.notify_all();
}

bool BorrowGate::begin_write() {
  if (read_here(this)) return false;
  forget_other_threads_after_fork();
  const std::uint64_t before = state_.fetch_add(kOneWriter);
  if (readers(before) == 0) return true;
  try {
    PyThreadState* const thread = PyEval_SaveThread();
    wait_until(state_, [](std::uint64_t state) { return readers(state) == 0; });
    // Reads begin only with the lock held and never while a change is pending, so none has begun
    // by the time the lock is back. Taking it back may end this thread at interpreter exit.
    take_lock_back(thread);
  } catch (...) {
    end_write();
    throw;
  }
  return true;
}

void BorrowGate::end_write() noexcept {
  state_.fetch_sub(kOneWriter);
  state_.notify_all();
}

}  // namespace razozar::python
