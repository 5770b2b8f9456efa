#pragma once
// Running the core's work without the interpreter lock, so that other Python threads run meanwhile.
// The work may touch only C++ state that the call owns or that cannot change during it (arguments
// read before the release, contexts under a read borrow, immutable ciphertexts, str and bytes
// contents kept alive by the caller); Python objects are made after the lock is taken back.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cxxabi.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace razozar::python {

// What the core's part of a method costs. Releasing and taking back the lock costs about 0.1 µs, so
// only work well above that (a few microseconds) is worth running without it.
enum class Cost { Cheap, Heavy };

namespace detail {
// The thread state this thread gave up for the work of with_lock_released; nullptr otherwise.
inline thread_local PyThreadState* released_thread_state = nullptr;
}  // namespace detail

// Runs work() with the interpreter lock released and returns its result once the lock is held again.
// A C++ exception thrown by the work is rethrown after the lock is taken back. When the interpreter
// is exiting, taking the lock back (here or in with_lock_held) ends a daemon thread by unwinding its
// stack; that unwinding passes through untouched, since the lock is not held then.
template <class Work>
[[nodiscard]] std::invoke_result_t<Work&> with_lock_released(Work&& work) {
  PyThreadState* const thread = PyEval_SaveThread();
  detail::released_thread_state = thread;
  std::optional<std::invoke_result_t<Work&>> result;
  std::exception_ptr failure;
  try {
    result.emplace(work());
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  detail::released_thread_state = nullptr;
  PyEval_RestoreThread(thread);
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

// Runs work() with the interpreter lock held, from code that may run inside the work of
// with_lock_released (a log record): the lock is then taken back for the call and given up again
// after it. The thread's own saved state is used rather than PyGILState_Ensure, which reads
// interpreter state that no longer exists late in the interpreter's exit.
template <class Work>
void with_lock_held(Work&& work) {
  PyThreadState* const released = detail::released_thread_state;
  if (released == nullptr) {
    work();
    return;
  }
  detail::released_thread_state = nullptr;
  PyEval_RestoreThread(released);
  work();
  PyEval_SaveThread();
  detail::released_thread_state = released;
}

// Runs work() without the interpreter lock when it is Heavy, with it when it is Cheap.
template <class Work>
[[nodiscard]] std::invoke_result_t<Work&> run(Cost cost, Work&& work) {
  if (cost == Cost::Heavy) return with_lock_released(work);
  return work();
}

}  // namespace razozar::python
