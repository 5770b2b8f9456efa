#pragma once
// The submodule `small_glwe_bindings`: the bindings' error type and its one mapping to a Python
// exception, the PanicException raised for internal faults, the method table entries made from the
// methods' rows, and the registration of the classes.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <exception>
#include <expected>
#include <new>
#include <string>
#include <utility>
#include <variant>

#include "api/ziruv/api_error.hpp"
#include "error/variant_error.hpp"
#include "fault/fault.hpp"
#include "forms/form_error.hpp"
#include "python/args.hpp"
#include "python/ref.hpp"

namespace razozar::ziruv::small_glwe {

namespace api = talix::api::ziruv;
namespace error = talix::error;

using ContextCreation = error::Wrapped<"ContextCreation", api::ContextCreationError>;
using UnsupportedPlaintextType = error::Flag<"UnsupportedPlaintextType">;
using Encryption = error::Wrapped<"Encryption", api::EncryptionError>;
using Decryption = error::Wrapped<"Decryption", api::DecryptionError>;
using Evaluation = error::Wrapped<"Evaluation", api::EvaluationError>;
using BinaryForm = error::Wrapped<"BinaryForm", talix::forms::BinaryError>;
using JsonForm = error::Wrapped<"JsonForm", talix::forms::JsonError>;
using UnsupportedSecurityLevel = error::Flag<"UnsupportedSecurityLevel">;

// Everything a method of the module can fail with, short of a wrong argument or an internal fault.
using Error = std::variant<ContextCreation, UnsupportedPlaintextType, Encryption, Decryption, Evaluation, BinaryForm,
                           JsonForm, UnsupportedSecurityLevel>;

// The text users read: the core error's own display text, or the bindings' fixed texts.
[[nodiscard]] std::string display(const Error& error);

// Raises ValueError(display(error)), with no cause, and returns nullptr for the caller to return.
[[nodiscard]] PyObject* raise(const Error& error);

// Raises PanicException(message) and returns nullptr. The class derives from BaseException, so that
// `except Exception` does not swallow a broken invariant; it is made once per process.
[[nodiscard]] PyObject* raise_panic(const char* message);

// Runs a method body, turning an internal fault or a failed allocation into PanicException, so
// that no C++ exception crosses into the interpreter. The one unwinding let through is the
// interpreter ending a daemon thread at exit when it asks for the interpreter lock back: that must
// reach the thread's start, so neither this frame nor the body's may be noexcept, and nothing here
// catches more than std::exception.
template <class Body>
[[nodiscard]] PyObject* guarded(Body&& body) {
  try {
    return body();
  } catch (const talix::InternalFault& fault) {
    return raise_panic(fault.what());
  } catch (const std::bad_alloc&) {
    return raise_panic("out of memory");
  } catch (const std::exception& unexpected) {
    return raise_panic(unexpected.what());
  }
}

// A failed allocation of a result object is an internal fault: replaces the pending exception
// (normally MemoryError) with PanicException carrying its text. Returns nullptr.
[[nodiscard]] PyObject* allocation_failed();

// A converted result object; a failure to make it (nullptr) becomes PanicException.
[[nodiscard]] inline PyObject* result(PyObject* object) { return object != nullptr ? object : allocation_failed(); }

// The converted value of a core result, or its error raised as the bindings' variant Wrap.
template <class Wrap, class T, class E, class Convert>
[[nodiscard]] PyObject* finish(std::expected<T, E>&& outcome, Convert&& convert) {
  if (!outcome) return raise(Error{Wrap{std::move(outcome.error())}});
  return convert(std::move(*outcome));
}

// The C function of the method `Row` of the class named Owner: matches the call's arguments to
// the row's parameters, then runs the row's body, guarded.
template <const char* const& Owner, const auto& Row>
[[nodiscard]] PyObject* call_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    const auto arguments = python::match(Owner, Row, args, nargs, kwnames);
    if (!arguments) return nullptr;
    return Row.body(python::Call{self, *arguments, Row});
  });
}

// The method table entry of the row `Row` in the class named Owner.
template <const char* const& Owner, const auto& Row>
[[nodiscard]] PyMethodDef method_entry() {
  return python::fastcall_method(Row.name, call_method<Owner, Row>, python::kTextSignature<Row>.data(), Row.kind);
}

// The tp_new of the class named Owner from its constructor's row (tuple-and-dict arguments).
template <const char* const& Owner, const auto& Row>
[[nodiscard]] PyObject* construct(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    const auto arguments = python::match(Owner, Row, args, kwargs);
    if (!arguments) return nullptr;
    return Row.body(python::Call{nullptr, *arguments, Row});
  });
}

// __reduce__'s value (type.from_bytes, (binary_form,)), binary_form a bytes object: a pickle names
// from_bytes through its class, which pickles by name from the importable submodule. nullptr with
// the exception set on failure, or when binary_form is empty (its making failed, exception set).
[[nodiscard]] PyObject* reduce_to_bytes(PyTypeObject* type, const python::PyRef& binary_form);

// Creates the submodule with SecretContext, PublicContext and Ciphertext (in that order), sets it
// as the attribute `small_glwe_bindings` of `parent` and enters it in sys.modules under its dotted
// name "<parent>.small_glwe_bindings", which is also its __name__. -1 with the exception set on
// failure, with nothing entered in sys.modules.
[[nodiscard]] int register_submodule(PyObject* parent);

}  // namespace razozar::ziruv::small_glwe
