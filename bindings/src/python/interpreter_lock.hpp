#pragma once
// Running the core's work without the interpreter lock, so that other Python threads run meanwhile.
// The work may touch only C++ state that the call owns or that cannot change during it (arguments
// read before the release, contexts under a read borrow, immutable ciphertexts, str and bytes
// contents kept alive by the caller); Python objects are made after the lock is taken back.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace razozar::python {

// Takes the interpreter lock back after PyEval_SaveThread. When the interpreter is exiting, this
// ends a daemon thread by unwinding its stack instead of returning. The address sanitizer follows
// only C++ throws and would take the cleanups of that unwinding for stack overflows, so in its
// builds the stack is unpoisoned first, as it does itself before a throw.
inline void take_lock_back(PyThreadState* thread) {
#if defined(__SANITIZE_ADDRESS__)
  __asan_handle_no_return();
#endif
  PyEval_RestoreThread(thread);
}

namespace detail {
// The thread state this thread gave up for the work of with_lock_released; nullptr otherwise.
inline thread_local PyThreadState* released_thread_state = nullptr;
}  // namespace detail

// Whether a thread other than the calling one could be waiting for the interpreter lock: another
// thread of this interpreter, or another interpreter. With none, releasing the lock would only cost
// the hand-over, a few percent of a decryption. Only the caller's own thread state and the main
// interpreter are read, so no state another thread may be freeing is touched. Called with the lock.
inline bool another_thread_may_run() {
  PyThreadState* const self = PyThreadState_Get();
  PyInterpreterState* const interpreter = PyThreadState_GetInterpreter(self);
  return PyInterpreterState_ThreadHead(interpreter) != self || PyThreadState_Next(self) != nullptr ||
         PyInterpreterState_Next(PyInterpreterState_Main()) != nullptr;
}

// Runs work() with the interpreter lock released, when another thread may run, and returns its
// result once the lock is held again. A std::exception thrown by the work (the core throws no other
// kind) is rethrown after the lock is taken back. When the interpreter is exiting, taking the lock
// back (here or in with_lock_held) ends a daemon thread by unwinding its stack; that unwinding is
// no std::exception, so it passes through untouched, and the lock is not taken back for it.
template <class Work>
[[nodiscard]] std::invoke_result_t<Work&> with_lock_released(Work&& work) {
  if (!another_thread_may_run()) return work();
  PyThreadState* const thread = PyEval_SaveThread();
  detail::released_thread_state = thread;
  std::optional<std::invoke_result_t<Work&>> result;
  std::exception_ptr failure;
  try {
    result.emplace(work());
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  detail::released_thread_state = nullptr;
  take_lock_back(thread);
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
  take_lock_back(released);
  work();
  PyEval_SaveThread();
  detail::released_thread_state = released;
}

}  // namespace razozar::python
