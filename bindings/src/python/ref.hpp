#pragma once
// PyRef: the one owning reference to a Python object. It releases its reference when it goes out
// of scope, so early returns on error paths never leak.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace razozar::python {

class PyRef {
 public:
  PyRef() noexcept = default;
  // Takes over a new reference (as returned by most C API calls); nullptr stays empty.
  [[nodiscard]] static PyRef steal(PyObject* object) noexcept { return PyRef(object); }

  PyRef(const PyRef& other) noexcept : object_(Py_XNewRef(other.object_)) {}
  PyRef(PyRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  PyRef& operator=(PyRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~PyRef() { Py_XDECREF(object_); }

  [[nodiscard]] PyObject* get() const noexcept { return object_; }
  [[nodiscard]] explicit operator bool() const noexcept { return object_ != nullptr; }
  // Hands the reference to the caller (for returning it to the interpreter).
  [[nodiscard]] PyObject* release() noexcept { return std::exchange(object_, nullptr); }

 private:
  explicit PyRef(PyObject* object) noexcept : object_(object) {}
  PyObject* object_ = nullptr;
};

}  // namespace razozar::python
