#pragma once
// Matching of call arguments to a method's parameters. Every parameter of this module's methods is
// positional-or-keyword and required, so one matcher serves them all; it reports mistakes with
// the interpreter's usual wording, naming the method with its class ("SecretContext.add()").

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <array>
#include <cstddef>
#include <optional>
#include <span>

namespace razozar::python {

// A method as users see it (class "SecretContext", method "add") and its parameter names in order.
template <std::size_t N>
struct Signature {
  const char* owner;
  const char* method;
  std::array<const char*, N> names;
};

// The C signature of a METH_FASTCALL | METH_KEYWORDS method (self is nullptr for static methods).
using FastcallMethod = PyObject* (*)(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

// A method table entry. doc is the text signature alone, "name(params)\n--\n\n", which is what
// inspect.signature reads; static methods take no receiver.
[[nodiscard]] inline PyMethodDef fastcall_method(const char* name, FastcallMethod function, const char* doc,
                                                 bool is_static = false) {
  const int flags = METH_FASTCALL | METH_KEYWORDS | (is_static ? METH_STATIC : 0);
  // The table stores every kind of method under one pointer type; the flags tell the real one.
  return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function)), flags, doc};
}

// Fills out[i] with the argument for names[i] (borrowed) from a vectorcall (METH_FASTCALL |
// METH_KEYWORDS). On a missing, surplus, duplicate or unknown argument: false with TypeError set.
[[nodiscard]] bool match_arguments(const char* owner, const char* method, std::span<const char* const> names,
                                   PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                                   std::span<PyObject*> out);
// The same for the tuple-and-dict convention of tp_new; kwargs may be nullptr.
[[nodiscard]] bool match_arguments(const char* owner, const char* method, std::span<const char* const> names,
                                   PyObject* args, PyObject* kwargs, std::span<PyObject*> out);

// The arguments of a vectorcall in parameter order, or nothing with TypeError set.
template <std::size_t N>
[[nodiscard]] std::optional<std::array<PyObject*, N>> match(const Signature<N>& signature, PyObject* const* args,
                                                            Py_ssize_t nargs, PyObject* kwnames) {
  std::array<PyObject*, N> out{};
  if (!match_arguments(signature.owner, signature.method, signature.names, args, nargs, kwnames, out)) return std::nullopt;
  return out;
}

// The arguments of a tuple-and-dict call in parameter order, or nothing with TypeError set.
template <std::size_t N>
[[nodiscard]] std::optional<std::array<PyObject*, N>> match(const Signature<N>& signature, PyObject* args,
                                                            PyObject* kwargs) {
  std::array<PyObject*, N> out{};
  if (!match_arguments(signature.owner, signature.method, signature.names, args, kwargs, out)) return std::nullopt;
  return out;
}

}  // namespace razozar::python
