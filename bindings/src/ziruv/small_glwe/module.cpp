#include "ziruv/small_glwe/module.hpp"

#include <string>

#include "python/log_sink.hpp"
#include "python/ref.hpp"
#include "ziruv/small_glwe/ciphertext.hpp"
#include "ziruv/small_glwe/context.hpp"

namespace razozar::ziruv::small_glwe {
namespace {

using python::PyRef;

std::string display_of(const ContextCreation& e) { return api::display(e.inner); }
std::string display_of(const UnsupportedPlaintextType&) { return "Unsupported plaintext type"; }
std::string display_of(const Encryption& e) { return api::display(e.inner); }
std::string display_of(const Decryption& e) { return api::display(e.inner); }
std::string display_of(const Evaluation& e) { return api::display(e.inner); }
std::string display_of(const BinaryForm& e) { return e.inner.message; }
std::string display_of(const JsonForm& e) { return e.inner.message; }
std::string display_of(const UnsupportedSecurityLevel&) { return "Only 128 bits of security is currently supported"; }

// The submodule's attribute name in the top-level module, and the last part of its dotted name.
constexpr const char* kSubmoduleAttribute = "small_glwe_bindings";

// Made on first need and kept for the rest of the process.
PyObject* panic_exception_class() {
  static PyObject* panic = nullptr;
  if (panic == nullptr) {
    panic = PyErr_NewExceptionWithDoc(
        "razozar.PanicException",
        "An internal fault of the library: a broken invariant, not a problem with the arguments.",
        PyExc_BaseException, nullptr);
  }
  return panic;
}

// Adds the class made by `make` to the module under its name; -1 with the exception set on failure.
int add_class(PyObject* module, PyTypeObject* (*make)()) {
  PyTypeObject* const type = make();
  if (type == nullptr) return -1;
  return PyModule_AddType(module, type);
}

}  // namespace

PyObject* reduce_to_bytes(PyTypeObject* type, const PyRef& binary_form) {
  if (!binary_form) return nullptr;
  const PyRef from_bytes = PyRef::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "from_bytes"));
  if (!from_bytes) return nullptr;
  return Py_BuildValue("(O(O))", from_bytes.get(), binary_form.get());
}

std::string display(const Error& error) {
  return std::visit([](const auto& variant) { return display_of(variant); }, error);
}

PyObject* raise(const Error& error) {
  const std::string text = display(error);
  const PyRef message = PyRef::steal(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                                                          "replace"));
  if (message) PyErr_SetObject(PyExc_ValueError, message.get());
  return nullptr;
}

PyObject* raise_panic(const char* message) {
  PyObject* const panic = panic_exception_class();
  // Making the class can only fail for lack of memory; that exception is then what the caller sees.
  if (panic != nullptr) PyErr_SetString(panic, message);
  return nullptr;
}

PyObject* allocation_failed() {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  const PyRef owned_type = PyRef::steal(type);
  const PyRef owned_value = PyRef::steal(value);
  const PyRef owned_traceback = PyRef::steal(traceback);
  const PyRef text = PyRef::steal(value != nullptr ? PyObject_Str(value) : nullptr);
  const char* const message = text ? PyUnicode_AsUTF8(text.get()) : nullptr;
  PyErr_Clear();
  return raise_panic(message != nullptr && *message != '\0' ? message : "failed to allocate a result object");
}

int register_submodule(PyObject* parent) {
  if (!python::install_logging_sink()) return -1;
  if (panic_exception_class() == nullptr) return -1;
  const char* const parent_name = PyModule_GetName(parent);
  if (parent_name == nullptr) return -1;
  const std::string name = std::string(parent_name) + "." + kSubmoduleAttribute;
  const PyRef submodule = PyRef::steal(PyModule_New(name.c_str()));
  if (!submodule) return -1;
  if (add_class(submodule.get(), secret_context_type) < 0) return -1;
  if (add_class(submodule.get(), public_context_type) < 0) return -1;
  if (add_class(submodule.get(), ciphertext_type) < 0) return -1;
  if (PyObject_SetAttrString(parent, kSubmoduleAttribute, submodule.get()) < 0) return -1;
  // Importable by its dotted name, so that pickles name the classes and their methods as any
  // module's. Entered last: a failed import leaves no entry that a later import could see.
  return PyDict_SetItemString(PyImport_GetModuleDict(), name.c_str(), submodule.get());
}

}  // namespace razozar::ziruv::small_glwe
