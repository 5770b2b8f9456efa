#include "ziruv/small_glwe/context.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "api/ziruv/context.hpp"
#include "api/ziruv/context_form.hpp"
#include "api/ziruv/encryption.hpp"
#include "api/ziruv/evaluation.hpp"
#include "python/args.hpp"
#include "python/borrow.hpp"
#include "python/convert.hpp"
#include "python/ref.hpp"
#include "ziruv/small_glwe/ciphertext.hpp"
#include "ziruv/small_glwe/module.hpp"

namespace razozar::ziruv::small_glwe {
namespace {

namespace sg = talix::cypher::small_glwe;
using python::Call;
using python::Kind;
using python::Lock;
using python::Method;

// The one security level there is; contexts do not store it.
constexpr unsigned kSecurityBits = 128;

template <class Core>
struct ContextObject {
  PyObject_HEAD
  Core value;
  // Calls in progress that read the context, most of them with the interpreter lock released, and
  // set_precision, the one call that changes it: a change waits for the reads in progress and
  // applies to the calls that start after it. A log handler running in the middle of an operation
  // on this very object cannot change it (RuntimeError "Already borrowed"): it would wait for itself.
  python::BorrowGate borrows;
};

template <class Core>
constexpr const char* kClassName = std::is_same_v<Core, api::SecretContext> ? "SecretContext" : "PublicContext";

template <class Core>
ContextObject<Core>* object_of(PyObject* self) {
  return reinterpret_cast<ContextObject<Core>*>(self);
}

// Read access to the receiver for the duration of one call.
template <class Core>
class ReadBorrow {
 public:
  explicit ReadBorrow(PyObject* self) : object_(object_of<Core>(self)) { object_->borrows.begin_read(); }
  ~ReadBorrow() { object_->borrows.end_read(); }
  ReadBorrow(const ReadBorrow&) = delete;
  ReadBorrow& operator=(const ReadBorrow&) = delete;
  const Core& operator*() const { return object_->value; }
  const Core* operator->() const { return &object_->value; }

 private:
  ContextObject<Core>* object_;
};

template <class Core>
PyTypeObject* type_of() {
  if constexpr (std::is_same_v<Core, api::SecretContext>) {
    return secret_context_type();
  } else {
    return public_context_type();
  }
}

// A new Python object owning the context; nullptr with PanicException set if it cannot be allocated.
template <class Core>
PyObject* new_context(Core&& value) {
  PyTypeObject* const type = type_of<Core>();
  PyObject* const self = type != nullptr ? type->tp_alloc(type, 0) : nullptr;
  if (self == nullptr) return allocation_failed();
  ContextObject<Core>* const object = object_of<Core>(self);
  std::construct_at(&object->value, std::move(value));
  std::construct_at(&object->borrows);
  return self;
}

template <class Core>
void dealloc(PyObject* self) {
  PyTypeObject* const type = Py_TYPE(self);
  std::destroy_at(&object_of<Core>(self)->borrows);
  std::destroy_at(&object_of<Core>(self)->value);
  type->tp_free(self);
  Py_DECREF(type);
}

// --- Methods of both classes -------------------------------------------------------------------

// Runs operation(context, c1, c2) for a method with the parameters (c1, c2).
template <class Core, class Operation>
PyObject* evaluate_pair(const Call<2>& call, Operation operation) {
  const sg::Ciphertext* const c1 = call.converted(0, ciphertext_of);
  if (c1 == nullptr) return nullptr;
  const sg::Ciphertext* const c2 = call.converted(1, ciphertext_of);
  if (c2 == nullptr) return nullptr;
  const ReadBorrow<Core> context(call.self());
  return finish<Evaluation>(call.run([&] { return operation(*context, *c1, *c2); }), new_ciphertext);
}

template <class Core>
PyObject* add(const Call<2>& call) {
  return evaluate_pair<Core>(call, [](const Core& context, const sg::Ciphertext& c1, const sg::Ciphertext& c2) {
    return api::sum(context, c1, c2);
  });
}

template <class Core>
PyObject* sub(const Call<2>& call) {
  return evaluate_pair<Core>(call, [](const Core& context, const sg::Ciphertext& c1, const sg::Ciphertext& c2) {
    return api::sub(context, c1, c2);
  });
}

template <class Core>
PyObject* mul(const Call<2>& call) {
  return evaluate_pair<Core>(call, [](const Core& context, const sg::Ciphertext& c1, const sg::Ciphertext& c2) {
    return api::mul(context, c1, c2);
  });
}

template <class Core>
PyObject* div_by_scalar(const Call<2>& call) {
  const sg::Ciphertext* const c1 = call.converted(0, ciphertext_of);
  if (c1 == nullptr) return nullptr;
  const auto scalar = call.converted(1, python::to_double);
  if (!scalar) return nullptr;
  const ReadBorrow<Core> context(call.self());
  return finish<Evaluation>(call.run([&] { return api::div_by_scalar(*context, *c1, *scalar); }), new_ciphertext);
}

// The context of Core's kind read from its binary form.
template <class Core>
auto context_from_bytes(std::span<const std::uint8_t> bytes) {
  if constexpr (std::is_same_v<Core, api::SecretContext>) {
    return api::secret_context_from_bytes(bytes);
  } else {
    return api::public_context_from_bytes(bytes);
  }
}

// The context of Core's kind read from its JSON form.
template <class Core>
auto context_from_json(std::string_view json) {
  if constexpr (std::is_same_v<Core, api::SecretContext>) {
    return api::secret_context_from_json(json);
  } else {
    return api::public_context_from_json(json);
  }
}

template <class Core>
PyObject* from_bytes(const Call<1>& call) {
  const auto bytes = call.converted(0, python::to_bytes);
  if (!bytes) return nullptr;
  return finish<BinaryForm>(call.run([&] { return context_from_bytes<Core>(*bytes); }), new_context<Core>);
}

template <class Core>
PyObject* from_json(const Call<1>& call) {
  const auto json = call.converted(0, python::to_utf8);
  if (!json) return nullptr;
  return finish<JsonForm>(call.run([&] { return context_from_json<Core>(*json); }), new_context<Core>);
}

// The binary form, written under a read borrow. A secret context's comes in a buffer that wipes it
// when released.
template <class Core>
auto written_bytes(const Call<0>& call) {
  const ReadBorrow<Core> context(call.self());
  return call.run([&] { return api::context_to_bytes(*context); });
}

// The binary form as a new bytes object, for bytes() and pickles; a secret context's holds its key.
template <class Core>
PyObject* binary_form(const Call<0>& call) {
  return result(python::to_bytes_object(written_bytes<Core>(call)));
}

// A list of ints for a secret context, a bytes object for a public context.
template <class Core>
PyObject* as_bytes(const Call<0>& call) {
  if constexpr (std::is_same_v<Core, api::SecretContext>) {
    return result(python::to_int_list(written_bytes<Core>(call)));
  } else {
    return binary_form<Core>(call);
  }
}

// bytes(context): the binary form, equal to bytes(context.as_bytes()).
template <class Core>
PyObject* bytes_method(const Call<0>& call) {
  return binary_form<Core>(call);
}

template <class Core>
PyObject* as_json(const Call<0>& call) {
  const ReadBorrow<Core> context(call.self());
  // A secret context's text comes in a buffer that wipes it when `json` goes out of scope.
  const auto json = call.run([&] { return api::context_to_json(*context); });
  return result(python::to_str({json.data(), json.size()}));
}

template <class Core>
PyObject* set_precision(const Call<1>& call) {
  // Any unsigned 64-bit value is stored unchecked; the conversion raises OverflowError outside that range.
  const auto precision = call.converted(0, python::to_u64);
  if (!precision) return nullptr;
  ContextObject<Core>* const object = object_of<Core>(call.self());
  if (!object->borrows.begin_write()) {
    PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
    return nullptr;
  }
  object->value.parameters.floating_point_precision = *precision;
  object->borrows.end_write();
  Py_RETURN_NONE;
}

template <class Core>
PyObject* get_precision(const Call<0>& call) {
  // set_precision changes the value only while holding the interpreter lock, as this call does.
  return result(PyLong_FromUnsignedLongLong(object_of<Core>(call.self())->value.parameters.floating_point_precision));
}

// --- Pickling, copying and repr of both classes ------------------------------------------------

// Pickles as <class>.from_bytes(<binary form>); a secret context's pickle therefore carries its
// secret key, exactly as as_bytes does. Loading it seeds a fresh generator, as reading does.
template <class Core>
PyObject* reduce(const Call<0>& call) {
  return reduce_to_bytes(type_of<Core>(), python::PyRef::steal(binary_form<Core>(call)));
}

// An independent context equal to the receiver in both stored forms, made through the binary form
// without any Python object in between; it gets a freshly seeded generator, as reading does (two
// contexts drawing the same masks would be a leak).
template <class Core, std::size_t N>
PyObject* copied(const Call<N>& call) {
  const ReadBorrow<Core> context(call.self());
  return finish<BinaryForm>(call.run([&] {
                              // Bound by reference: a secret context's bytes stay in their wiping
                              // buffer until it is released.
                              const auto written = api::context_to_bytes(*context);
                              return context_from_bytes<Core>(written);
                            }),
                            new_context<Core>);
}

// A context holds no Python objects, so a shallow copy is as deep as a deep one.
template <class Core>
PyObject* copy(const Call<0>& call) {
  return copied<Core>(call);
}

template <class Core>
PyObject* deepcopy(const Call<1>& call) {
  return copied<Core>(call);
}

// "<SecretContext security=128 precision=2>", "<PublicContext precision=2>": settings only, never
// a key or the generator's state.
template <class Core>
PyObject* repr(PyObject* self) {
  const std::uint64_t precision = object_of<Core>(self)->value.parameters.floating_point_precision;
  if constexpr (std::is_same_v<Core, api::SecretContext>) {
    return result(PyUnicode_FromFormat("<SecretContext security=%u precision=%llu>", kSecurityBits,
                                       static_cast<unsigned long long>(precision)));
  } else {
    return result(PyUnicode_FromFormat("<PublicContext precision=%llu>", static_cast<unsigned long long>(precision)));
  }
}

// --- Methods of SecretContext only ---------------------------------------------------------------

using Secret = api::SecretContext;
using Public = api::PublicContext;

PyObject* new_secret_context(const Call<1>& call) {
  const auto bits = call.converted(0, python::to_u64);
  if (!bits) return nullptr;
  if (*bits != kSecurityBits) return raise(UnsupportedSecurityLevel{});
  return finish<ContextCreation>(call.run([] { return api::new_with_bits(api::SecurityLevel::Bits128); }),
                                 new_context<Secret>);
}

PyObject* encrypt(const Call<1>& call) {
  PyObject* const plaintext = call[0];
  // An integer value (index protocol, so True is 1) is encrypted exactly; otherwise a float
  // conversion is tried. The conversions' own exceptions are not the caller's concern.
  if (auto integer = python::to_bigint(plaintext)) {
    const ReadBorrow<Secret> context(call.self());
    return finish<Encryption>(call.run([&] { return api::encrypt(*context, std::move(*integer)); }), new_ciphertext);
  }
  PyErr_Clear();
  if (const auto x = python::to_double(plaintext)) {
    const ReadBorrow<Secret> context(call.self());
    return finish<Encryption>(call.run([&] { return api::encrypt(*context, *x); }), new_ciphertext);
  }
  PyErr_Clear();
  return raise(UnsupportedPlaintextType{});
}

// Runs operation(context, ciphertext) for a method with the one parameter `ciphertext`.
template <class Operation>
PyObject* with_ciphertext(const Call<1>& call, Operation operation) {
  const sg::Ciphertext* const ciphertext = call.converted(0, ciphertext_of);
  if (ciphertext == nullptr) return nullptr;
  const ReadBorrow<Secret> context(call.self());
  return operation(*context, *ciphertext);
}

PyObject* decrypt_float(const Call<1>& call) {
  return with_ciphertext(call, [&](const Secret& context, const sg::Ciphertext& ciphertext) {
    return finish<Decryption>(call.run([&] { return api::decrypt_double(context, ciphertext); }),
                              [](double x) { return result(PyFloat_FromDouble(x)); });
  });
}

PyObject* decrypt_int(const Call<1>& call) {
  return with_ciphertext(call, [&](const Secret& context, const sg::Ciphertext& ciphertext) {
    return finish<Decryption>(call.run([&] { return api::decrypt_bigint(context, ciphertext); }),
                              [](const talix::BigInt& value) { return result(python::from_bigint(value)); });
  });
}

PyObject* partial_decrypt(const Call<1>& call) {
  return with_ciphertext(call, [&](const Secret& context, const sg::Ciphertext& ciphertext) {
    return new_ciphertext(call.run([&] { return api::partial_decrypt(context, ciphertext); }));
  });
}

// The receiver is never changed: a copy is made, and only the copy becomes the public context.
PyObject* as_public(const Call<0>& call) {
  const ReadBorrow<Secret> context(call.self());
  return finish<ContextCreation>(call.run([&]() -> std::expected<Public, api::ContextCreationError> {
                                   auto copy = api::try_clone(*context);
                                   if (!copy) return std::unexpected(std::move(copy.error()));
                                   return api::to_public(std::move(*copy));
                                 }),
                                 new_context<Public>);
}

PyObject* no_constructor(PyTypeObject* type, PyObject*, PyObject*) {
  PyErr_Format(PyExc_TypeError, "No constructor defined for %s", _PyType_Name(type));
  return nullptr;
}

// --- The method rows and the class objects ---------------------------------------------------

// One row per method (see python/args.hpp). The rows of the methods both classes have are shared;
// the calls that release the interpreter lock are the ones whose work takes more than a few
// microseconds: key generation, encryption, decryption, products, quotients and the stored forms.
template <class Core>
constexpr Method kFromBytes{"from_bytes", Kind::Static, Lock::Released, from_bytes<Core>, "bytes"};
template <class Core>
constexpr Method kFromJson{"from_json", Kind::Static, Lock::Released, from_json<Core>, "json"};
template <class Core>
constexpr Method kAdd{"add", Kind::Instance, Lock::Kept, add<Core>, "c1", "c2"};
template <class Core>
constexpr Method kSub{"sub", Kind::Instance, Lock::Kept, sub<Core>, "c1", "c2"};
template <class Core>
constexpr Method kMul{"mul", Kind::Instance, Lock::Released, mul<Core>, "c1", "c2"};
template <class Core>
constexpr Method kDivByScalar{"div_by_scalar", Kind::Instance, Lock::Released, div_by_scalar<Core>, "c1", "scalar"};
template <class Core>
constexpr Method kAsBytes{"as_bytes", Kind::Instance, Lock::Released, as_bytes<Core>};
template <class Core>
constexpr Method kAsJson{"as_json", Kind::Instance, Lock::Released, as_json<Core>};
template <class Core>
constexpr Method kSetPrecision{"set_precision", Kind::Instance, Lock::Kept, set_precision<Core>, "precision"};
template <class Core>
constexpr Method kGetPrecision{"get_precision", Kind::Instance, Lock::Kept, get_precision<Core>};
template <class Core>
constexpr Method kReduce{"__reduce__", Kind::Instance, Lock::Released, reduce<Core>};
template <class Core>
constexpr Method kBytes{"__bytes__", Kind::Instance, Lock::Released, bytes_method<Core>};
template <class Core>
constexpr Method kCopy{"__copy__", Kind::Instance, Lock::Released, copy<Core>};
template <class Core>
constexpr Method kDeepcopy{"__deepcopy__", Kind::Instance, Lock::Released, deepcopy<Core>, "memo"};

// SecretContext's own rows; its constructor's also gives the class its text signature.
constexpr Method kNewSecretContext{"__new__", Kind::Static, Lock::Released, new_secret_context, "security_bits"};
constexpr Method kEncrypt{"encrypt", Kind::Instance, Lock::Released, encrypt, "plaintext"};
constexpr Method kDecryptFloat{"decrypt_float", Kind::Instance, Lock::Released, decrypt_float, "ciphertext"};
constexpr Method kDecryptInt{"decrypt_int", Kind::Instance, Lock::Released, decrypt_int, "ciphertext"};
// Only a copy and a warning: cheaper than releasing the lock.
constexpr Method kPartialDecrypt{"partial_decrypt", Kind::Instance, Lock::Kept, partial_decrypt, "ciphertext"};
constexpr Method kAsPublic{"as_public", Kind::Instance, Lock::Released, as_public};

template <class Core, const auto& Row>
PyMethodDef entry() {
  return method_entry<kClassName<Core>, Row>();
}

// The method table entries of both classes.
template <class Core>
std::array<PyMethodDef, 14> shared_methods() {
  return {
      entry<Core, kAdd<Core>>(),
      entry<Core, kSub<Core>>(),
      entry<Core, kMul<Core>>(),
      entry<Core, kDivByScalar<Core>>(),
      entry<Core, kFromBytes<Core>>(),
      entry<Core, kFromJson<Core>>(),
      entry<Core, kAsBytes<Core>>(),
      entry<Core, kAsJson<Core>>(),
      entry<Core, kSetPrecision<Core>>(),
      entry<Core, kGetPrecision<Core>>(),
      entry<Core, kReduce<Core>>(),
      entry<Core, kBytes<Core>>(),
      entry<Core, kCopy<Core>>(),
      entry<Core, kDeepcopy<Core>>(),
  };
}

std::array<PyMethodDef, 5> secret_only_methods() {
  return {
      entry<Secret, kEncrypt>(),
      entry<Secret, kDecryptFloat>(),
      entry<Secret, kDecryptInt>(),
      entry<Secret, kPartialDecrypt>(),
      entry<Secret, kAsPublic>(),
  };
}

// A class's method table: the entries of the parts in order, then the sentinel that ends it.
template <std::size_t... N>
std::array<PyMethodDef, (N + ... + 1)> method_table(const std::array<PyMethodDef, N>&... parts) {
  std::array<PyMethodDef, (N + ... + 1)> table{};
  auto next = table.begin();
  ((next = std::copy(parts.begin(), parts.end(), next)), ...);
  return table;
}

auto secret_methods = method_table(shared_methods<Secret>(), secret_only_methods());
auto public_methods = method_table(shared_methods<Public>());

PyType_Slot secret_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(construct<kClassName<Secret>, kNewSecretContext>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc<Secret>)},
    {Py_tp_methods, secret_methods.data()},
    {Py_tp_repr, reinterpret_cast<void*>(repr<Secret>)},
    // The class's documentation is its constructor's text signature only; the type copies it.
    {Py_tp_doc, const_cast<char*>(python::kClassTextSignature<kClassName<Secret>, kNewSecretContext>.data())},
    {0, nullptr},
};

PyType_Slot public_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(no_constructor)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc<Public>)},
    {Py_tp_methods, public_methods.data()},
    {Py_tp_repr, reinterpret_cast<void*>(repr<Public>)},
    {0, nullptr},
};

// Not base types (no subclassing), no instance dictionary, no weak references.
PyType_Spec secret_spec = {
    "razozar.small_glwe_bindings.SecretContext", static_cast<int>(sizeof(ContextObject<Secret>)), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, secret_slots,
};

PyType_Spec public_spec = {
    "razozar.small_glwe_bindings.PublicContext", static_cast<int>(sizeof(ContextObject<Public>)), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, public_slots,
};

}  // namespace

PyTypeObject* secret_context_type() {
  static PyTypeObject* type = nullptr;
  if (type == nullptr) type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&secret_spec));
  return type;
}

PyTypeObject* public_context_type() {
  static PyTypeObject* type = nullptr;
  if (type == nullptr) type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&public_spec));
  return type;
}

}  // namespace razozar::ziruv::small_glwe
