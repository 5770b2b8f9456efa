#include "ziruv/small_glwe/context.hpp"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "api/ziruv/context.hpp"
#include "api/ziruv/context_form.hpp"
#include "api/ziruv/encryption.hpp"
#include "cypher/small_glwe/crt_1d_lwe/evaluator/evaluator.hpp"
#include "python/args.hpp"
#include "python/borrow.hpp"
#include "python/convert.hpp"
#include "python/interpreter_lock.hpp"
#include "python/ref.hpp"
#include "ziruv/small_glwe/ciphertext.hpp"
#include "ziruv/small_glwe/module.hpp"

namespace razozar::ziruv::small_glwe {
namespace {

namespace sg = talix::cypher::small_glwe;
namespace evaluator = talix::cypher::small_glwe::crt_1d_lwe::evaluator;
using python::Cost;
using python::match;
using python::named;
using python::Signature;
using python::with_lock_released;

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

PyObject* evaluated(std::expected<sg::Ciphertext, evaluator::CrtLweEvaluatorError>&& outcome) {
  if (!outcome) return raise(Evaluation{api::EvaluationError{std::move(outcome.error())}});
  return new_ciphertext(std::move(*outcome));
}

// --- Methods of both classes -------------------------------------------------------------------

// Runs operation(context, c1, c2) for a method with the parameters (c1, c2); without the interpreter
// lock when it is Heavy.
template <class Core, class Operation>
PyObject* evaluate_pair(PyObject* self, const char* method, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames, Cost cost, Operation operation) {
  return guarded([&]() -> PyObject* {
    const Signature<2> signature{kClassName<Core>, method, {"c1", "c2"}};
    const auto argv = match(signature, args, nargs, kwnames);
    if (!argv) return nullptr;
    const sg::Ciphertext* const c1 = named("c1", ciphertext_of((*argv)[0]));
    if (c1 == nullptr) return nullptr;
    const sg::Ciphertext* const c2 = named("c2", ciphertext_of((*argv)[1]));
    if (c2 == nullptr) return nullptr;
    const ReadBorrow<Core> context(self);
    return evaluated(python::run(cost, [&] { return operation(*context, *c1, *c2); }));
  });
}

template <class Core>
PyObject* add(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  // Cheap enough that releasing the interpreter lock would cost more than it frees.
  return evaluate_pair<Core>(self, "add", args, nargs, kwnames, Cost::Cheap,
                             [](const Core& context, const sg::Ciphertext& c1, const sg::Ciphertext& c2) {
                               return evaluator::sum(context.parameters, c1, c2);
                             });
}

template <class Core>
PyObject* sub(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return evaluate_pair<Core>(self, "sub", args, nargs, kwnames, Cost::Cheap,
                             [](const Core& context, const sg::Ciphertext& c1, const sg::Ciphertext& c2) {
                               return evaluator::sub(context.parameters, c1, c2);
                             });
}

template <class Core>
PyObject* mul(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return evaluate_pair<Core>(self, "mul", args, nargs, kwnames, Cost::Heavy,
                             [](const Core& context, const sg::Ciphertext& c1, const sg::Ciphertext& c2) {
                               return evaluator::mul_relin(context.parameters, context.relin_key, c1, c2);
                             });
}

template <class Core>
PyObject* div_by_scalar(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<2> kSignature{kClassName<Core>, "div_by_scalar", {"c1", "scalar"}};
    const auto argv = match(kSignature, args, nargs, kwnames);
    if (!argv) return nullptr;
    const sg::Ciphertext* const c1 = named("c1", ciphertext_of((*argv)[0]));
    if (c1 == nullptr) return nullptr;
    const auto scalar = named("scalar", python::to_double((*argv)[1]));
    if (!scalar) return nullptr;
    const ReadBorrow<Core> context(self);
    // The public keys used are the context's public_keys record, never its encryption key.
    return evaluated(with_lock_released([&] {
      return evaluator::div_by_scalar(context->parameters, *c1, *scalar, context->relin_key, context->public_keys);
    }));
  });
}

template <class Core>
PyObject* from_bytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<1> kSignature{kClassName<Core>, "from_bytes", {"bytes"}};
    const auto argv = match(kSignature, args, nargs, kwnames);
    if (!argv) return nullptr;
    const auto bytes = named("bytes", python::to_bytes((*argv)[0]));
    if (!bytes) return nullptr;
    return finish<BinaryForm>(with_lock_released([&] {
                                if constexpr (std::is_same_v<Core, api::SecretContext>) {
                                  return api::secret_context_from_bytes(*bytes);
                                } else {
                                  return api::public_context_from_bytes(*bytes);
                                }
                              }),
                              new_context<Core>);
  });
}

template <class Core>
PyObject* from_json(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<1> kSignature{kClassName<Core>, "from_json", {"json"}};
    const auto argv = match(kSignature, args, nargs, kwnames);
    if (!argv) return nullptr;
    const auto json = named("json", python::to_utf8((*argv)[0]));
    if (!json) return nullptr;
    return finish<JsonForm>(with_lock_released([&] {
                              if constexpr (std::is_same_v<Core, api::SecretContext>) {
                                return api::secret_context_from_json(*json);
                              } else {
                                return api::public_context_from_json(*json);
                              }
                            }),
                            new_context<Core>);
  });
}

// The binary form, written without the interpreter lock under a read borrow. A secret context's
// comes in a buffer that wipes it when released.
template <class Core>
auto written_bytes(PyObject* self) {
  const ReadBorrow<Core> context(self);
  return with_lock_released([&] { return api::context_to_bytes(*context); });
}

// The binary form as a new bytes object, for bytes() and pickles; a secret context's holds its key.
template <class Core>
PyObject* binary_form(PyObject* self) {
  return result(python::to_bytes_object(written_bytes<Core>(self)));
}

// A list of ints for a secret context, a bytes object for a public context.
template <class Core>
PyObject* as_bytes(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<0> kSignature{kClassName<Core>, "as_bytes", {}};
    if (!match(kSignature, args, nargs, kwnames)) return nullptr;
    if constexpr (std::is_same_v<Core, api::SecretContext>) {
      return result(python::to_int_list(written_bytes<Core>(self)));
    } else {
      return binary_form<Core>(self);
    }
  });
}

// bytes(context): the binary form, equal to bytes(context.as_bytes()).
template <class Core>
PyObject* bytes_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<0> kSignature{kClassName<Core>, "__bytes__", {}};
    if (!match(kSignature, args, nargs, kwnames)) return nullptr;
    return binary_form<Core>(self);
  });
}

template <class Core>
PyObject* as_json(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<0> kSignature{kClassName<Core>, "as_json", {}};
    if (!match(kSignature, args, nargs, kwnames)) return nullptr;
    const ReadBorrow<Core> context(self);
    // A secret context's text comes in a buffer that wipes it when `json` goes out of scope.
    const auto json = with_lock_released([&] { return api::context_to_json(*context); });
    return result(python::to_str({json.data(), json.size()}));
  });
}

template <class Core>
PyObject* set_precision(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static constexpr Signature<1> kSignature{kClassName<Core>, "set_precision", {"precision"}};
  const auto argv = match(kSignature, args, nargs, kwnames);
  if (!argv) return nullptr;
  // Any unsigned 64-bit value is stored unchecked; the conversion raises OverflowError outside that range.
  const auto precision = named("precision", python::to_u64((*argv)[0]));
  if (!precision) return nullptr;
  ContextObject<Core>* const object = object_of<Core>(self);
  if (!object->borrows.begin_write()) {
    PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
    return nullptr;
  }
  object->value.parameters.floating_point_precision = *precision;
  object->borrows.end_write();
  Py_RETURN_NONE;
}

template <class Core>
PyObject* get_precision(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static constexpr Signature<0> kSignature{kClassName<Core>, "get_precision", {}};
  if (!match(kSignature, args, nargs, kwnames)) return nullptr;
  // set_precision changes the value only while holding the interpreter lock, as this call does.
  return result(PyLong_FromUnsignedLongLong(object_of<Core>(self)->value.parameters.floating_point_precision));
}

// --- Pickling, copying and repr of both classes ------------------------------------------------

// Pickles as <class>.from_bytes(<binary form>); a secret context's pickle therefore carries its
// secret key, exactly as as_bytes does. Loading it seeds a fresh generator, as reading does.
template <class Core>
PyObject* reduce(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<0> kSignature{kClassName<Core>, "__reduce__", {}};
    if (!match(kSignature, args, nargs, kwnames)) return nullptr;
    return reduce_to_bytes(type_of<Core>(), python::PyRef::steal(binary_form<Core>(self)));
  });
}

// An independent context equal to the receiver in both stored forms, made through the binary form
// without any Python object in between; it gets a freshly seeded generator, as reading does (two
// contexts drawing the same masks would be a leak).
template <class Core>
PyObject* copied(PyObject* self) {
  const ReadBorrow<Core> context(self);
  return finish<BinaryForm>(with_lock_released([&] {
                              // Bound by reference: a secret context's bytes stay in their wiping
                              // buffer until it is released.
                              const auto written = api::context_to_bytes(*context);
                              if constexpr (std::is_same_v<Core, api::SecretContext>) {
                                return api::secret_context_from_bytes(written);
                              } else {
                                return api::public_context_from_bytes(written);
                              }
                            }),
                            new_context<Core>);
}

// A context holds no Python objects, so a shallow copy is as deep as a deep one.
template <class Core>
PyObject* copy(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<0> kSignature{kClassName<Core>, "__copy__", {}};
    if (!match(kSignature, args, nargs, kwnames)) return nullptr;
    return copied<Core>(self);
  });
}

template <class Core>
PyObject* deepcopy(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<1> kSignature{kClassName<Core>, "__deepcopy__", {"memo"}};
    if (!match(kSignature, args, nargs, kwnames)) return nullptr;
    return copied<Core>(self);
  });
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

PyObject* new_secret_context(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<1> kSignature{"SecretContext", "__new__", {"security_bits"}};
    const auto argv = match(kSignature, args, kwargs);
    if (!argv) return nullptr;
    const auto bits = named("security_bits", python::to_u64((*argv)[0]));
    if (!bits) return nullptr;
    if (*bits != kSecurityBits) return raise(UnsupportedSecurityLevel{});
    return finish<ContextCreation>(with_lock_released([] { return api::new_with_bits(api::SecurityLevel::Bits128); }),
                                   new_context<Secret>);
  });
}

PyObject* encrypt(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<1> kSignature{"SecretContext", "encrypt", {"plaintext"}};
    const auto argv = match(kSignature, args, nargs, kwnames);
    if (!argv) return nullptr;
    PyObject* const plaintext = (*argv)[0];
    // An integer value (index protocol, so True is 1) is encrypted exactly; otherwise a float
    // conversion is tried. The conversions' own exceptions are not the caller's concern.
    if (auto integer = python::to_bigint(plaintext)) {
      const ReadBorrow<Secret> context(self);
      return finish<Encryption>(with_lock_released([&] { return api::encrypt(*context, std::move(*integer)); }),
                                new_ciphertext);
    }
    PyErr_Clear();
    if (const auto x = python::to_double(plaintext)) {
      const ReadBorrow<Secret> context(self);
      return finish<Encryption>(with_lock_released([&] { return api::encrypt(*context, *x); }), new_ciphertext);
    }
    PyErr_Clear();
    return raise(UnsupportedPlaintextType{});
  });
}

// Runs operation(context, ciphertext) for a method with the one parameter `ciphertext`.
template <class Operation>
PyObject* with_ciphertext(PyObject* self, const char* method, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames, Operation operation) {
  return guarded([&]() -> PyObject* {
    const Signature<1> signature{"SecretContext", method, {"ciphertext"}};
    const auto argv = match(signature, args, nargs, kwnames);
    if (!argv) return nullptr;
    const sg::Ciphertext* const ciphertext = named("ciphertext", ciphertext_of((*argv)[0]));
    if (ciphertext == nullptr) return nullptr;
    const ReadBorrow<Secret> context(self);
    return operation(*context, *ciphertext);
  });
}

PyObject* decrypt_float(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return with_ciphertext(self, "decrypt_float", args, nargs, kwnames,
                         [](const Secret& context, const sg::Ciphertext& ciphertext) {
                           return finish<Decryption>(
                               with_lock_released([&] { return api::decrypt_double(context, ciphertext); }),
                               [](double x) { return result(PyFloat_FromDouble(x)); });
                         });
}

PyObject* decrypt_int(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return with_ciphertext(self, "decrypt_int", args, nargs, kwnames,
                         [](const Secret& context, const sg::Ciphertext& ciphertext) {
                           return finish<Decryption>(
                               with_lock_released([&] { return api::decrypt_bigint(context, ciphertext); }),
                               [](const talix::BigInt& value) { return result(python::from_bigint(value)); });
                         });
}

PyObject* partial_decrypt(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return with_ciphertext(self, "partial_decrypt", args, nargs, kwnames,
                         [](const Secret& context, const sg::Ciphertext& ciphertext) {
                           return new_ciphertext(api::partial_decrypt(context, ciphertext));
                         });
}

// The receiver is never changed: a copy is made, and only the copy becomes the public context.
PyObject* as_public(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static constexpr Signature<0> kSignature{"SecretContext", "as_public", {}};
    if (!match(kSignature, args, nargs, kwnames)) return nullptr;
    const ReadBorrow<Secret> context(self);
    return finish<ContextCreation>(with_lock_released([&]() -> std::expected<Public, api::ContextCreationError> {
                                     auto copy = api::try_clone(*context);
                                     if (!copy) return std::unexpected(std::move(copy.error()));
                                     return api::to_public(std::move(*copy));
                                   }),
                                   new_context<Public>);
  });
}

PyObject* no_constructor(PyTypeObject* type, PyObject*, PyObject*) {
  PyErr_Format(PyExc_TypeError, "No constructor defined for %s", _PyType_Name(type));
  return nullptr;
}

// --- Class objects ---------------------------------------------------------------------------------

using python::fastcall_method;

PyMethodDef secret_methods[] = {
    fastcall_method("from_bytes", from_bytes<Secret>, "from_bytes(bytes)\n--\n\n", true),
    fastcall_method("from_json", from_json<Secret>, "from_json(json)\n--\n\n", true),
    fastcall_method("encrypt", encrypt, "encrypt($self, plaintext)\n--\n\n"),
    fastcall_method("decrypt_float", decrypt_float, "decrypt_float($self, ciphertext)\n--\n\n"),
    fastcall_method("decrypt_int", decrypt_int, "decrypt_int($self, ciphertext)\n--\n\n"),
    fastcall_method("partial_decrypt", partial_decrypt, "partial_decrypt($self, ciphertext)\n--\n\n"),
    fastcall_method("add", add<Secret>, "add($self, c1, c2)\n--\n\n"),
    fastcall_method("sub", sub<Secret>, "sub($self, c1, c2)\n--\n\n"),
    fastcall_method("mul", mul<Secret>, "mul($self, c1, c2)\n--\n\n"),
    fastcall_method("div_by_scalar", div_by_scalar<Secret>, "div_by_scalar($self, c1, scalar)\n--\n\n"),
    fastcall_method("as_bytes", as_bytes<Secret>, "as_bytes($self)\n--\n\n"),
    fastcall_method("as_json", as_json<Secret>, "as_json($self)\n--\n\n"),
    fastcall_method("set_precision", set_precision<Secret>, "set_precision($self, precision)\n--\n\n"),
    fastcall_method("get_precision", get_precision<Secret>, "get_precision($self)\n--\n\n"),
    fastcall_method("as_public", as_public, "as_public($self)\n--\n\n"),
    fastcall_method("__reduce__", reduce<Secret>, "__reduce__($self)\n--\n\n"),
    fastcall_method("__bytes__", bytes_method<Secret>, "__bytes__($self)\n--\n\n"),
    fastcall_method("__copy__", copy<Secret>, "__copy__($self)\n--\n\n"),
    fastcall_method("__deepcopy__", deepcopy<Secret>, "__deepcopy__($self, memo)\n--\n\n"),
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef public_methods[] = {
    fastcall_method("add", add<Public>, "add($self, c1, c2)\n--\n\n"),
    fastcall_method("sub", sub<Public>, "sub($self, c1, c2)\n--\n\n"),
    fastcall_method("mul", mul<Public>, "mul($self, c1, c2)\n--\n\n"),
    fastcall_method("div_by_scalar", div_by_scalar<Public>, "div_by_scalar($self, c1, scalar)\n--\n\n"),
    fastcall_method("from_bytes", from_bytes<Public>, "from_bytes(bytes)\n--\n\n", true),
    fastcall_method("from_json", from_json<Public>, "from_json(json)\n--\n\n", true),
    fastcall_method("as_bytes", as_bytes<Public>, "as_bytes($self)\n--\n\n"),
    fastcall_method("as_json", as_json<Public>, "as_json($self)\n--\n\n"),
    fastcall_method("set_precision", set_precision<Public>, "set_precision($self, precision)\n--\n\n"),
    fastcall_method("get_precision", get_precision<Public>, "get_precision($self)\n--\n\n"),
    fastcall_method("__reduce__", reduce<Public>, "__reduce__($self)\n--\n\n"),
    fastcall_method("__bytes__", bytes_method<Public>, "__bytes__($self)\n--\n\n"),
    fastcall_method("__copy__", copy<Public>, "__copy__($self)\n--\n\n"),
    fastcall_method("__deepcopy__", deepcopy<Public>, "__deepcopy__($self, memo)\n--\n\n"),
    {nullptr, nullptr, 0, nullptr},
};

// The class documentation is the constructor's text signature only.
char secret_doc[] = "SecretContext(security_bits)\n--\n\n";

PyType_Slot secret_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(new_secret_context)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc<Secret>)},
    {Py_tp_methods, secret_methods},
    {Py_tp_repr, reinterpret_cast<void*>(repr<Secret>)},
    {Py_tp_doc, secret_doc},
    {0, nullptr},
};

PyType_Slot public_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(no_constructor)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc<Public>)},
    {Py_tp_methods, public_methods},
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
