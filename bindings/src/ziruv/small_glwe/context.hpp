#pragma once
// The Python classes SecretContext (encrypts, decrypts, evaluates, hands out public contexts) and
// PublicContext (evaluates only), each owning one core context.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace razozar::ziruv::small_glwe {

// The class objects, made on the first call (at registration) and kept for the process's lifetime.
// nullptr with the exception set if they cannot be made.
[[nodiscard]] PyTypeObject* secret_context_type();
[[nodiscard]] PyTypeObject* public_context_type();

}  // namespace razozar::ziruv::small_glwe
