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

// Runs work() with the interpreter lock released and returns its result once the lock is held again.
// A C++ exception thrown by the work is rethrown after the lock is taken back. When the interpreter
// is exiting, taking the lock back (here or in a log record) ends a daemon thread by unwinding its
// stack; that unwinding passes through untouched, since the lock is not held then.
template <class Work>
[[nodiscard]] std::invoke_result_t<Work&> with_lock_released(Work&& work) {
  PyThreadState* const thread = PyEval_SaveThread();
  std::optional<std::invoke_result_t<Work&>> result;
  std::exception_ptr failure;
  try {
    result.emplace(work());
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  PyEval_RestoreThread(thread);
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

// Runs work() without the interpreter lock when it is Heavy, with it when it is Cheap.
template <class Work>
[[nodiscard]] std::invoke_result_t<Work&> run(Cost cost, Work&& work) {
  if (cost == Cost::Heavy) return with_lock_released(work);
  return work();
}

}  // namespace razozar::python
