#include "ziruv/small_glwe/module.hpp"

#include <string_view>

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

// --- Naming the classes in a pickle -------------------------------------------------------------

// An object that takes the place of `target` in a pickle: pickling it writes `rebuild`, a
// (callable, args) pair whose call gives target back in the loading process, and calling it calls
// target. It is never made from Python and never pickled by name itself.
struct StandIn {
  PyObject_HEAD
  PyObject* target;
  PyObject* rebuild;
};

StandIn* stand_in_of(PyObject* self) { return reinterpret_cast<StandIn*>(self); }

void stand_in_dealloc(PyObject* self) {
  PyTypeObject* const type = Py_TYPE(self);
  Py_XDECREF(stand_in_of(self)->target);
  Py_XDECREF(stand_in_of(self)->rebuild);
  type->tp_free(self);
  Py_DECREF(type);
}

PyObject* stand_in_call(PyObject* self, PyObject* args, PyObject* kwargs) {
  return PyObject_Call(stand_in_of(self)->target, args, kwargs);
}

PyObject* stand_in_reduce(PyObject* self, PyObject*) { return Py_NewRef(stand_in_of(self)->rebuild); }

PyMethodDef stand_in_methods[] = {
    {"__reduce__", stand_in_reduce, METH_NOARGS, "__reduce__($self)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot stand_in_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(stand_in_dealloc)},
    {Py_tp_call, reinterpret_cast<void*>(stand_in_call)},
    {Py_tp_methods, stand_in_methods},
    {0, nullptr},
};

PyType_Spec stand_in_spec = {
    "razozar.StandIn", static_cast<int>(sizeof(StandIn)), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION, stand_in_slots,
};

// A new StandIn for target that pickles as `callable(*args)`; nullptr with the exception set on failure.
PyObject* new_stand_in(PyObject* target, PyObject* callable, PyObject* args) {
  static PyTypeObject* type = nullptr;
  if (type == nullptr) type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&stand_in_spec));
  if (type == nullptr) return nullptr;
  PyRef rebuild = PyRef::steal(PyTuple_Pack(2, callable, args));
  if (!rebuild) return nullptr;
  PyObject* const self = type->tp_alloc(type, 0);
  if (self == nullptr) return nullptr;
  stand_in_of(self)->target = Py_NewRef(target);
  stand_in_of(self)->rebuild = rebuild.release();
  return self;
}

// The attribute `name` of the module `module_name`, as a new reference; nullptr with the exception set.
PyRef attribute_of_module(const char* module_name, const char* name) {
  const PyRef module = PyRef::steal(PyImport_ImportModule(module_name));
  return PyRef::steal(module ? PyObject_GetAttrString(module.get(), name) : nullptr);
}

// The top-level module, pickled as importlib.import_module(name); made once. Borrowed reference.
PyObject* top_module_reference(const std::string& name) {
  static PyObject* reference = nullptr;
  if (reference != nullptr) return reference;
  const PyRef module = PyRef::steal(PyImport_ImportModule(name.c_str()));
  if (!module) return nullptr;
  const PyRef import_module = attribute_of_module("importlib", "import_module");
  if (!import_module) return nullptr;
  const PyRef args = PyRef::steal(Py_BuildValue("(s)", name.c_str()));
  if (!args) return nullptr;
  reference = new_stand_in(module.get(), import_module.get(), args.get());
  return reference;
}

}  // namespace

PyObject* new_from_bytes_reference(PyTypeObject* type) {
  // The class's full name is "<top module>.<attribute path>"; the path is looked up from the module.
  const std::string_view full_name = type->tp_name;
  const std::size_t dot = full_name.find('.');
  const std::string path = std::string(full_name.substr(dot + 1)) + ".from_bytes";
  PyObject* const module = top_module_reference(std::string(full_name.substr(0, dot)));
  if (module == nullptr) return nullptr;
  const PyRef from_bytes = PyRef::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "from_bytes"));
  if (!from_bytes) return nullptr;
  const PyRef attrgetter = attribute_of_module("operator", "attrgetter");
  if (!attrgetter) return nullptr;
  const PyRef getter = PyRef::steal(PyObject_CallFunction(attrgetter.get(), "s", path.c_str()));
  if (!getter) return nullptr;
  const PyRef args = PyRef::steal(PyTuple_Pack(1, module));
  if (!args) return nullptr;
  return new_stand_in(from_bytes.get(), getter.get(), args.get());
}

PyObject* reduce_to_bytes(PyObject* reference, const PyRef& binary_form) {
  if (!binary_form) return nullptr;
  return Py_BuildValue("(O(O))", reference, binary_form.get());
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
  const PyRef submodule = PyRef::steal(PyModule_New("small_glwe_bindings"));
  if (!submodule) return -1;
  if (add_class(submodule.get(), secret_context_type) < 0) return -1;
  if (add_class(submodule.get(), public_context_type) < 0) return -1;
  if (add_class(submodule.get(), ciphertext_type) < 0) return -1;
  return PyObject_SetAttrString(parent, "small_glwe_bindings", submodule.get());
}

}  // namespace razozar::ziruv::small_glwe
