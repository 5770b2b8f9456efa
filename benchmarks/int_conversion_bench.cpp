// razozar_int_conversion_bench: the extension's int conversion in a module of its own, timed in a
// C++ loop so that no encryption and no Python call overhead hides its cost. Driven by
// benchmarks/bench_int_conversion.py.
#include <chrono>

#include "python/convert.hpp"
#include "python/ref.hpp"

namespace {

using razozar::python::from_bigint;
using razozar::python::PyRef;
using razozar::python::to_bigint;

// The two arguments (an int and a loop count) of the timing functions, or nothing with TypeError set.
bool parse(PyObject* const* args, Py_ssize_t nargs, Py_ssize_t* loops) {
  if (nargs != 2) {
    PyErr_SetString(PyExc_TypeError, "expected (value, loops)");
    return false;
  }
  *loops = PyLong_AsSsize_t(args[1]);
  return !(*loops == -1 && PyErr_Occurred());
}

// Nanoseconds per iteration of a loop that ran `loops` times since `start`, as a float.
PyObject* mean_ns(std::chrono::steady_clock::time_point start, Py_ssize_t loops) {
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  return PyFloat_FromDouble(elapsed.count() / static_cast<double>(loops));
}

// to_bigint_ns(value, loops): the mean cost of converting value to a big integer (and freeing it).
PyObject* to_bigint_ns(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  Py_ssize_t loops = 0;
  if (!parse(args, nargs, &loops)) return nullptr;
  const auto start = std::chrono::steady_clock::now();
  for (Py_ssize_t i = 0; i < loops; ++i) {
    if (!to_bigint(args[0])) return nullptr;
  }
  return mean_ns(start, loops);
}

// from_bigint_ns(value, loops): the mean cost of making a Python int of value's big integer (and
// releasing it).
PyObject* from_bigint_ns(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  Py_ssize_t loops = 0;
  if (!parse(args, nargs, &loops)) return nullptr;
  const auto value = to_bigint(args[0]);
  if (!value) return nullptr;
  const auto start = std::chrono::steady_clock::now();
  for (Py_ssize_t i = 0; i < loops; ++i) {
    if (!PyRef::steal(from_bigint(*value))) return nullptr;
  }
  return mean_ns(start, loops);
}

// round_trip(value): value converted to a big integer and back, for checking the conversion.
PyObject* round_trip(PyObject*, PyObject* value) {
  const auto converted = to_bigint(value);
  if (!converted) return nullptr;
  return from_bigint(*converted);
}

PyMethodDef methods[] = {
    {"to_bigint_ns", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(to_bigint_ns)), METH_FASTCALL, nullptr},
    {"from_bigint_ns", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(from_bigint_ns)), METH_FASTCALL,
     nullptr},
    {"round_trip", round_trip, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef bench_module = {
    PyModuleDef_HEAD_INIT, "razozar_int_conversion_bench", nullptr, 0, methods, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_razozar_int_conversion_bench() { return PyModule_Create(&bench_module); }
