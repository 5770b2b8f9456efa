#pragma once
// BorrowGate: coordinates the calls that read one Python object's C++ value, some of them with the
// interpreter lock released, with the rare calls that change it (set_precision). A change waits
// until no read is in progress, and new reads wait while a change is pending, so that a change
// applies exactly to the calls that start after it and never fails for a mere overlap. A thread
// that already reads the object (a log handler called in the middle of an operation) is an
// exception both ways: its further reads go ahead at once, and its changes are refused, since
// either would otherwise wait for itself.
//
// A forked child has only the thread that forked: the reads and changes of the parent's other
// threads, in progress or waiting, are forgotten there at the child's first use of the gate.
// Nothing is left half-made, since a change is made whole under the interpreter lock, which the
// forking thread holds.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>
#include <cstdint>

namespace razozar::python {

class BorrowGate {
 public:
  BorrowGate() noexcept = default;
  BorrowGate(const BorrowGate&) = delete;
  BorrowGate& operator=(const BorrowGate&) = delete;

  // Begins a read by this thread. The interpreter lock must be held; it is released while waiting
  // for a pending change, and held again on return.
  void begin_read();
  // Ends the latest read begun by this thread.
  void end_read() noexcept;

  // Begins a change: returns once no read is in progress, with the interpreter lock held (it is
  // released while waiting). Returns false at once, changing nothing, when this thread is reading
  // the object. The change is made under the interpreter lock, so reads that hold the lock
  // throughout need no borrow to see it whole.
  [[nodiscard]] bool begin_write();
  // Ends the change begun by begin_write, letting waiting reads go ahead.
  void end_write() noexcept;

 private:
  // Drops what other threads counted in the parent when this process is a forked child.
  void forget_other_threads_after_fork() noexcept;

  // Low 32 bits: reads in progress; high 32 bits: changes pending or in progress.
  std::atomic<std::uint64_t> state_{0};
  // The fork count (talix::sync::fork_count) under which state_ was last counted; guarded by the
  // interpreter lock.
  std::uint64_t fork_count_ = 0;
};

}  // namespace razozar::python
