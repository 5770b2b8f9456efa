// Whether some thread holds the interpreter lock. There is no public call for it, so the flag is
// read from the interpreter's own state, whose layout is known for the interpreters this module is
// tested on. This file is C because those internal headers are not valid C++. A wrong answer would
// only cost time (a thread that is about to take the lock back waits a few microseconds at most),
// so for any other interpreter, and where there is no interpreter lock, it answers "not held".
#include <patchlevel.h>
#include <pyconfig.h>

#if PY_VERSION_HEX < 0x030E0000 && !defined(Py_GIL_DISABLED)
#define RAZOZAR_KNOWN_LOCK_LAYOUT 1
#define Py_BUILD_CORE 1
#endif
#include <Python.h>

#if defined(RAZOZAR_KNOWN_LOCK_LAYOUT)
#include "internal/pycore_interp.h"
#include "internal/pycore_runtime.h"
#endif

const void* razozar_interpreter_lock(void) {
#if !defined(RAZOZAR_KNOWN_LOCK_LAYOUT)
  return NULL;
#elif PY_VERSION_HEX < 0x030C0000
  return &_PyRuntime.ceval.gil;  // one lock for the whole runtime
#else
  return PyInterpreterState_Get()->ceval.gil;
#endif
}

int razozar_interpreter_lock_is_held(const void* lock) {
#if !defined(RAZOZAR_KNOWN_LOCK_LAYOUT)
  (void)lock;
  return 0;
#else
  // A lock torn down at the interpreter's exit reads -1: not held, so the caller goes on to ask for
  // it and learns that the interpreter is gone.
  const struct _gil_runtime_state* const state = lock;
#if PY_VERSION_HEX < 0x030D0000
  return _Py_atomic_load_relaxed(&state->locked) == 1;
#else
  return _Py_atomic_load_int_relaxed(&state->locked) == 1;
#endif
#endif
}
