#pragma once
// The Python class Ciphertext: an opaque ciphertext value, saved and restored as JSON or bytes.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "cypher/small_glwe/ciphertext.hpp"

namespace razozar::ziruv::small_glwe {

// The class object, made on the first call (at registration) and kept for the process's lifetime.
// nullptr with the exception set if it cannot be made.
[[nodiscard]] PyTypeObject* ciphertext_type();

// A new Ciphertext object owning ct; nullptr with PanicException set if it cannot be allocated.
[[nodiscard]] PyObject* new_ciphertext(talix::cypher::small_glwe::Ciphertext&& ct);

// The ciphertext held by a Ciphertext object, valid while the object lives; nullptr with TypeError
// set for any other object.
[[nodiscard]] const talix::cypher::small_glwe::Ciphertext* ciphertext_of(PyObject* object);

}  // namespace razozar::ziruv::small_glwe
