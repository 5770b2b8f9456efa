#include "ziruv/small_glwe/ciphertext.hpp"

#include <cstdint>
#include <memory>
#include <vector>

#include "cypher/small_glwe/ciphertext_form.hpp"
#include "python/args.hpp"
#include "python/convert.hpp"
#include "python/ref.hpp"
#include "ziruv/small_glwe/module.hpp"

namespace razozar::ziruv::small_glwe {
namespace {

namespace sg = talix::cypher::small_glwe;
using python::Call;
using python::Kind;
using python::Lock;
using python::Method;
using python::PyRef;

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

PyObject* from_bytes(const Call<1>& call) {
  const auto bytes = call.converted(0, python::to_bytes);
  if (!bytes) return nullptr;
  return finish<BinaryForm>(call.run([&] { return sg::ciphertext_from_bytes(*bytes); }), new_ciphertext);
}

PyObject* from_json(const Call<1>& call) {
  const auto json = call.converted(0, python::to_utf8);
  if (!json) return nullptr;
  return finish<JsonForm>(call.run([&] { return sg::ciphertext_from_json(*json); }), new_ciphertext);
}

PyObject* is_exact(const Call<0>& call) { return PyBool_FromLong(value_of(call.self()).lv.has_value() ? 0 : 1); }

// The binary form. A ciphertext never changes after it is made, so it is read without a borrow.
std::vector<std::uint8_t> written_bytes(const Call<0>& call) {
  return call.run([&] { return sg::ciphertext_to_bytes(value_of(call.self())); });
}

// The binary form as a new bytes object, for bytes() and pickles.
PyObject* binary_form(const Call<0>& call) { return result(python::to_bytes_object(written_bytes(call))); }

PyObject* as_bytes(const Call<0>& call) { return result(python::to_int_list(written_bytes(call))); }

PyObject* as_json(const Call<0>& call) {
  return result(python::to_str(call.run([&] { return sg::ciphertext_to_json(value_of(call.self())); })));
}

// --- Pickling, copying and repr --------------------------------------------------------------

// Pickles as Ciphertext.from_bytes(bytes(ciphertext)).
PyObject* reduce(const Call<0>& call) {
  return reduce_to_bytes(ciphertext_type(), PyRef::steal(binary_form(call)));
}

// bytes(ciphertext): the binary form, equal to bytes(ciphertext.as_bytes()) without the list.
PyObject* bytes_method(const Call<0>& call) { return binary_form(call); }

// A ciphertext never changes after it is made, so a copy, shallow or deep, can be the object itself.
PyObject* copy(const Call<0>& call) { return Py_NewRef(call.self()); }

PyObject* deepcopy(const Call<1>& call) { return Py_NewRef(call.self()); }

// "<Ciphertext level=2>" or "<Ciphertext exact>": what a reader needs, and never a residue.
PyObject* repr(PyObject* self) {
  const auto& level = value_of(self).lv;
  if (!level) return result(PyUnicode_FromString("<Ciphertext exact>"));
  return result(PyUnicode_FromFormat("<Ciphertext level=%llu>", static_cast<unsigned long long>(*level)));
}

// --- The class object --------------------------------------------------------------------------

// One row per method (see python/args.hpp): the reading and writing of the forms release the
// interpreter lock, the rest is too cheap to.
constexpr const char* kClassName = "Ciphertext";
constexpr Method kFromBytes{"from_bytes", Kind::Static, Lock::Released, from_bytes, "bytes"};
constexpr Method kFromJson{"from_json", Kind::Static, Lock::Released, from_json, "json"};
constexpr Method kIsExact{"is_exact", Kind::Instance, Lock::Kept, is_exact};
constexpr Method kAsBytes{"as_bytes", Kind::Instance, Lock::Released, as_bytes};
constexpr Method kAsJson{"as_json", Kind::Instance, Lock::Released, as_json};
constexpr Method kReduce{"__reduce__", Kind::Instance, Lock::Released, reduce};
constexpr Method kBytes{"__bytes__", Kind::Instance, Lock::Released, bytes_method};
constexpr Method kCopy{"__copy__", Kind::Instance, Lock::Kept, copy};
constexpr Method kDeepcopy{"__deepcopy__", Kind::Instance, Lock::Kept, deepcopy, "memo"};

PyMethodDef methods[] = {
    method_entry<kClassName, kFromBytes>(),
    method_entry<kClassName, kFromJson>(),
    method_entry<kClassName, kIsExact>(),
    method_entry<kClassName, kAsBytes>(),
    method_entry<kClassName, kAsJson>(),
    method_entry<kClassName, kReduce>(),
    method_entry<kClassName, kBytes>(),
    method_entry<kClassName, kCopy>(),
    method_entry<kClassName, kDeepcopy>(),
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
