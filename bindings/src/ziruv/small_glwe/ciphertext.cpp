#include "ziruv/small_glwe/ciphertext.hpp"

#include <cstdint>
#include <memory>
#include <vector>

#include "cypher/small_glwe/ciphertext_form.hpp"
#include "python/args.hpp"
#include "python/convert.hpp"
#include "python/interpreter_lock.hpp"
#include "python/ref.hpp"
#include "ziruv/small_glwe/module.hpp"

namespace razozar::ziruv::small_glwe {
namespace {

namespace sg = talix::cypher::small_glwe;
using python::match;
using python::named;
using python::PyRef;
using python::Signature;
using python::with_lock_released;

struct CiphertextObject {
  PyObject_HEAD
  sg::Ciphertext value;
};

const sg::Ciphertext& value_of(PyObject* self) { return reinterpret_cast<CiphertextObject*>(self)->value; }

PyObject* new_object(PyTypeObject*, PyObject*, PyObject*) {
  PyErr_SetString(PyExc_TypeError, "No constructor defined for Ciphertext");
  return nullptr;
}

void dealloc(PyObject* self) {
  PyTypeObject* const type = Py_TYPE(self);
  std::destroy_at(&reinterpret_cast<CiphertextObject*>(self)->value);
  type->tp_free(self);
  Py_DECREF(type);
}

PyObject* from_bytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<1> kSignature{"Ciphertext", "from_bytes", {"bytes"}};
    const auto argv = match(kSignature, args, nargs, kwnames);
    if (!argv) return nullptr;
    const auto bytes = named("bytes", python::to_bytes((*argv)[0]));
    if (!bytes) return nullptr;
    return finish<BinaryForm>(with_lock_released([&] { return sg::ciphertext_from_bytes(*bytes); }), new_ciphertext);
  });
}

PyObject* from_json(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<1> kSignature{"Ciphertext", "from_json", {"json"}};
    const auto argv = match(kSignature, args, nargs, kwnames);
    if (!argv) return nullptr;
    const auto json = named("json", python::to_utf8((*argv)[0]));
    if (!json) return nullptr;
    return finish<JsonForm>(with_lock_released([&] { return sg::ciphertext_from_json(*json); }), new_ciphertext);
  });
}

PyObject* is_exact(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static constexpr Signature<0> kSignature{"Ciphertext", "is_exact", {}};
  if (!match(kSignature, args, nargs, kwnames)) return nullptr;
  return PyBool_FromLong(value_of(self).lv.has_value() ? 0 : 1);
}

// The binary form, written without the interpreter lock. A ciphertext never changes after it is
// made, so it is read without a borrow.
std::vector<std::uint8_t> written_bytes(PyObject* self) {
  return with_lock_released([&] { return sg::ciphertext_to_bytes(value_of(self)); });
}

// The binary form as a new bytes object, for bytes() and pickles.
PyObject* binary_form(PyObject* self) { return result(python::to_bytes_object(written_bytes(self))); }

PyObject* as_bytes(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<0> kSignature{"Ciphertext", "as_bytes", {}};
    if (!match(kSignature, args, nargs, kwnames)) return nullptr;
    return result(python::to_int_list(written_bytes(self)));
  });
}

PyObject* as_json(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<0> kSignature{"Ciphertext", "as_json", {}};
    if (!match(kSignature, args, nargs, kwnames)) return nullptr;
    return result(python::to_str(with_lock_released([&] { return sg::ciphertext_to_json(value_of(self)); })));
  });
}

// --- Pickling, copying and repr --------------------------------------------------------------

// Pickles as Ciphertext.from_bytes(bytes(ciphertext)).
PyObject* reduce(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<0> kSignature{"Ciphertext", "__reduce__", {}};
    if (!match(kSignature, args, nargs, kwnames)) return nullptr;
    return reduce_to_bytes(ciphertext_type(), PyRef::steal(binary_form(self)));
  });
}

// bytes(ciphertext): the binary form, equal to bytes(ciphertext.as_bytes()) without the list.
PyObject* bytes_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<0> kSignature{"Ciphertext", "__bytes__", {}};
    if (!match(kSignature, args, nargs, kwnames)) return nullptr;
    return binary_form(self);
  });
}

// A ciphertext never changes after it is made, so a copy, shallow or deep, can be the object itself.
PyObject* copy(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static constexpr Signature<0> kSignature{"Ciphertext", "__copy__", {}};
  if (!match(kSignature, args, nargs, kwnames)) return nullptr;
  return Py_NewRef(self);
}

PyObject* deepcopy(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static constexpr Signature<1> kSignature{"Ciphertext", "__deepcopy__", {"memo"}};
  if (!match(kSignature, args, nargs, kwnames)) return nullptr;
  return Py_NewRef(self);
}

// "<Ciphertext level=2>" or "<Ciphertext exact>": what a reader needs, and never a residue.
PyObject* repr(PyObject* self) {
  const auto& level = value_of(self).lv;
  if (!level) return result(PyUnicode_FromString("<Ciphertext exact>"));
  return result(PyUnicode_FromFormat("<Ciphertext level=%llu>", static_cast<unsigned long long>(*level)));
}

PyMethodDef methods[] = {
    python::fastcall_method("from_bytes", from_bytes, "from_bytes(bytes)\n--\n\n", true),
    python::fastcall_method("from_json", from_json, "from_json(json)\n--\n\n", true),
    python::fastcall_method("is_exact", is_exact, "is_exact($self)\n--\n\n"),
    python::fastcall_method("as_bytes", as_bytes, "as_bytes($self)\n--\n\n"),
    python::fastcall_method("as_json", as_json, "as_json($self)\n--\n\n"),
    python::fastcall_method("__reduce__", reduce, "__reduce__($self)\n--\n\n"),
    python::fastcall_method("__bytes__", bytes_method, "__bytes__($self)\n--\n\n"),
    python::fastcall_method("__copy__", copy, "__copy__($self)\n--\n\n"),
    python::fastcall_method("__deepcopy__", deepcopy, "__deepcopy__($self, memo)\n--\n\n"),
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(new_object)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
    {Py_tp_methods, methods},
    {Py_tp_repr, reinterpret_cast<void*>(repr)},
    {0, nullptr},
};

// Not a base type (no subclassing), no instance dictionary, no weak references.
PyType_Spec spec = {
    "razozar.small_glwe_bindings.Ciphertext", static_cast<int>(sizeof(CiphertextObject)), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, slots,
};

}  // namespace

PyTypeObject* ciphertext_type() {
  static PyTypeObject* type = nullptr;
  if (type == nullptr) type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
  return type;
}

PyObject* new_ciphertext(sg::Ciphertext&& ct) {
  PyTypeObject* const type = ciphertext_type();
  PyObject* const self = type != nullptr ? type->tp_alloc(type, 0) : nullptr;
  if (self == nullptr) return allocation_failed();
  std::construct_at(&reinterpret_cast<CiphertextObject*>(self)->value, std::move(ct));
  return self;
}

const sg::Ciphertext* ciphertext_of(PyObject* object) {
  if (Py_TYPE(object) != ciphertext_type()) {
    PyErr_Format(PyExc_TypeError, "expected Ciphertext, got %s", _PyType_Name(Py_TYPE(object)));
    return nullptr;
  }
  return &value_of(object);
}

}  // namespace razozar::ziruv::small_glwe
