#include "python/convert.hpp"

#include <gmp.h>

#include <array>
#include <bit>
#include <cstdint>

#include "python/ref.hpp"

namespace razozar::python {
namespace {

// --- The interpreter's int layout ------------------------------------------------------------------
// This section is the one place that knows how an interpreter stores an int. Every path moves the
// value's binary digits straight between the int and GMP's limbs: no decimal text, no Python-level
// arithmetic, and one allocation on each side.
//
// Up to 3.13 (every version that is built and tested) the digits are read and written in place:
// for a 2048-bit int that costs several times less than 3.13's public native-bytes API (see
// scripts/bench-int-conversion.sh). Interpreters after 3.13 may store ints differently, so they take
// the public API; RAZOZAR_PUBLIC_INT_API forces that path on 3.13 so that it is tested too.

static_assert(std::endian::native == std::endian::little, "limbs and native bytes are read as little-endian");
static_assert(sizeof(mp_limb_t) == 8 && GMP_NAIL_BITS == 0, "GMP uses full 64-bit limbs");
constexpr unsigned kLimbBits = 64;

#if PY_VERSION_HEX < 0x030E0000 && !defined(RAZOZAR_PUBLIC_INT_API)
// Sign and magnitude; the magnitude is sum(digits[i] * 2^(PyLong_SHIFT * i)), each digit in a
// `digit` word whose top bits are zero, the most significant digit non-zero.

#if PY_VERSION_HEX >= 0x030C0000
// 3.12 and 3.13: lv_tag holds the digit count above _PyLong_NON_SIZE_BITS flag bits, and the sign
// (0 positive, 1 zero, 2 negative) in its lowest bits.
constexpr std::uintptr_t kNegativeSign = 2;

std::size_t digit_count(const PyLongObject* integer) { return integer->long_value.lv_tag >> _PyLong_NON_SIZE_BITS; }
bool is_negative(const PyLongObject* integer) {
  return (integer->long_value.lv_tag & _PyLong_SIGN_MASK) == kNegativeSign;
}
const digit* digits_of(const PyLongObject* integer) { return integer->long_value.ob_digit; }
digit* digits_of(PyLongObject* integer) { return integer->long_value.ob_digit; }
// _PyLong_New makes a positive int with its digit count set; only the sign changes.
void make_negative(PyLongObject* integer) {
  integer->long_value.lv_tag = (integer->long_value.lv_tag & ~std::uintptr_t{_PyLong_SIGN_MASK}) | kNegativeSign;
}
#else
// 3.10 and 3.11: ob_size is the digit count, negated for a negative value.
std::size_t digit_count(const PyLongObject* integer) {
  const Py_ssize_t size = Py_SIZE(integer);
  return static_cast<std::size_t>(size < 0 ? -size : size);
}
bool is_negative(const PyLongObject* integer) { return Py_SIZE(integer) < 0; }
const digit* digits_of(const PyLongObject* integer) { return integer->ob_digit; }
digit* digits_of(PyLongObject* integer) { return integer->ob_digit; }
void make_negative(PyLongObject* integer) { Py_SET_SIZE(integer, -Py_SIZE(integer)); }
#endif

// The int's digits packed into limbs, PyLong_SHIFT bits at a time.
talix::BigInt bigint_of_int(PyObject* integer) {
  const auto* const object = reinterpret_cast<const PyLongObject*>(integer);
  const std::size_t count = digit_count(object);
  const digit* const digits = digits_of(object);
  talix::BigInt value;
  if (count == 0) return value;
  const std::size_t limb_count = (count * PyLong_SHIFT + kLimbBits - 1) / kLimbBits;
  mp_limb_t* const limbs = mpz_limbs_write(value.get(), static_cast<mp_size_t>(limb_count));
  mp_limb_t pending = 0;  // the low `filled` bits of the next limb
  unsigned filled = 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const mp_limb_t bits = digits[i];
    pending |= bits << filled;
    filled += PyLong_SHIFT;
    if (filled >= kLimbBits) {
      limbs[next++] = pending;
      filled -= kLimbBits;
      pending = bits >> (PyLong_SHIFT - filled);  // the digit's bits that did not fit (none when filled is 0)
    }
  }
  if (filled > 0) limbs[next] = pending;
  const auto size = static_cast<mp_size_t>(limb_count);
  mpz_limbs_finish(value.get(), is_negative(object) ? -size : size);
  return value;
}

// A new int of z's limbs cut into PyLong_SHIFT-bit digits. z must not fit in a long (so it has digits).
PyObject* int_of_bigint(mpz_srcptr z) {
  const std::size_t count = (mpz_sizeinbase(z, 2) + PyLong_SHIFT - 1) / PyLong_SHIFT;
  PyLongObject* const result = _PyLong_New(static_cast<Py_ssize_t>(count));
  if (result == nullptr) return nullptr;
  const mp_limb_t* const limbs = mpz_limbs_read(z);
  const std::size_t limb_count = mpz_size(z);
  digit* const digits = digits_of(result);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t first_bit = i * PyLong_SHIFT;
    const std::size_t index = first_bit / kLimbBits;
    const unsigned offset = first_bit % kLimbBits;
    mp_limb_t bits = limbs[index] >> offset;
    if (offset + PyLong_SHIFT > kLimbBits && index + 1 < limb_count) bits |= limbs[index + 1] << (kLimbBits - offset);
    digits[i] = static_cast<digit>(bits & PyLong_MASK);
  }
  // sizeinbase is exact in base 2, so the top digit is non-zero as the layout requires.
  if (mpz_sgn(z) < 0) make_negative(result);
  return reinterpret_cast<PyObject*>(result);
}

#else
#if PY_VERSION_HEX < 0x030D0000
#error "the public native-bytes API of ints needs Python 3.13 or newer"
#endif
// The public native-bytes API, in little-endian two's complement: the bytes go straight into or out
// of the limbs, which hold the same bytes in the same order.
constexpr int kLittleEndian = Py_ASNATIVEBYTES_LITTLE_ENDIAN;
// Every value the library accepts (up to 2^2048) fits in this many limbs; larger ones take the heap.
constexpr std::size_t kStackLimbs = 40;

// Neither call can fail: the object is an int.
talix::BigInt bigint_of_int(PyObject* integer) {
  // The size asked for includes a sign bit, so the top limb's top bit is the sign.
  const Py_ssize_t bytes = PyLong_AsNativeBytes(integer, nullptr, 0, kLittleEndian);
  const std::size_t limb_count = (static_cast<std::size_t>(bytes) + sizeof(mp_limb_t) - 1) / sizeof(mp_limb_t);
  talix::BigInt value;
  mp_limb_t* const limbs = mpz_limbs_write(value.get(), static_cast<mp_size_t>(limb_count));
  PyLong_AsNativeBytes(integer, limbs, static_cast<Py_ssize_t>(limb_count * sizeof(mp_limb_t)), kLittleEndian);
  const auto size = static_cast<mp_size_t>(limb_count);
  if ((limbs[limb_count - 1] >> (kLimbBits - 1)) == 0) {
    mpz_limbs_finish(value.get(), size);
    return value;
  }
  // The stored bits t of a negative x are 2^n + x, so x = -(~t) - 1.
  for (std::size_t i = 0; i < limb_count; ++i) limbs[i] = ~limbs[i];
  mpz_limbs_finish(value.get(), -size);
  mpz_sub_ui(value.get(), value.get(), 1);
  return value;
}

// A new int of z's limbs. z must not fit in a long (so it has limbs).
PyObject* int_of_bigint(mpz_srcptr z) {
  const std::size_t limb_count = mpz_size(z);
  const mp_limb_t* const limbs = mpz_limbs_read(z);
  if (mpz_sgn(z) > 0) return PyLong_FromUnsignedNativeBytes(limbs, limb_count * sizeof(mp_limb_t), kLittleEndian);
  // The two's complement ~m + 1 of the magnitude m, one limb wider so that the sign bit has room.
  std::array<mp_limb_t, kStackLimbs> stack_limbs;
  std::vector<mp_limb_t> heap_limbs;
  mp_limb_t* twos = stack_limbs.data();
  if (limb_count + 1 > kStackLimbs) {
    heap_limbs.resize(limb_count + 1);
    twos = heap_limbs.data();
  }
  mp_limb_t carry = 1;
  for (std::size_t i = 0; i < limb_count; ++i) {
    twos[i] = ~limbs[i] + carry;
    carry = (carry != 0 && twos[i] == 0) ? 1 : 0;
  }
  twos[limb_count] = ~mp_limb_t{0} + carry;
  return PyLong_FromNativeBytes(twos, (limb_count + 1) * sizeof(mp_limb_t), kLittleEndian);
}
#endif

}  // namespace

std::optional<talix::BigInt> to_bigint(PyObject* object) {
  // An int subclass (bool, IntEnum, ...) stores its value like an int, and its __index__ is never
  // consulted; anything else goes through the index protocol, which yields an exact int.
  if (PyLong_Check(object)) return bigint_of_int(object);
  const PyRef integer = PyRef::steal(PyNumber_Index(object));
  if (!integer) return std::nullopt;
  return bigint_of_int(integer.get());
}

std::optional<std::uint64_t> to_u64(PyObject* object) {
  const PyRef integer = PyRef::steal(PyNumber_Index(object));
  if (!integer) return std::nullopt;
  // OverflowError for negative values and for values of 2^64 and above.
  const unsigned long long value = PyLong_AsUnsignedLongLong(integer.get());
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return std::nullopt;
  return static_cast<std::uint64_t>(value);
}

std::optional<double> to_double(PyObject* object) {
  const double value = PyFloat_AsDouble(object);
  if (value == -1.0 && PyErr_Occurred()) return std::nullopt;
  return value;
}

std::optional<std::span<const std::uint8_t>> to_bytes(PyObject* object) {
  if (!PyBytes_Check(object)) {
    PyErr_Format(PyExc_TypeError, "expected bytes, got %s", _PyType_Name(Py_TYPE(object)));
    return std::nullopt;
  }
  const auto* const data = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(object));
  return std::span<const std::uint8_t>(data, static_cast<std::size_t>(PyBytes_GET_SIZE(object)));
}

std::optional<std::string_view> to_utf8(PyObject* object) {
  if (!PyUnicode_Check(object)) {
    PyErr_Format(PyExc_TypeError, "expected str, got %s", _PyType_Name(Py_TYPE(object)));
    return std::nullopt;
  }
  Py_ssize_t size = 0;
  const char* const text = PyUnicode_AsUTF8AndSize(object, &size);
  if (text == nullptr) return std::nullopt;
  return std::string_view(text, static_cast<std::size_t>(size));
}

void name_type_error(const char* name) {
  if (!PyErr_ExceptionMatches(PyExc_TypeError)) return;
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  const PyRef original_type = PyRef::steal(type);
  const PyRef original = PyRef::steal(value);
  Py_XDECREF(traceback);
  PyErr_Format(PyExc_TypeError, "argument '%s': %S", name, original.get());
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  // The new error takes over the original's cause (usually none); it replaces the original rather
  // than chaining to it, so the traceback shows one error naming the argument.
  PyObject* const original_cause = PyException_GetCause(original.get());  // a new reference, or nullptr
  if (original_cause != nullptr) PyException_SetCause(value, original_cause);  // steals it
  PyErr_Restore(type, value, traceback);
}

PyObject* from_bigint(const talix::BigInt& value) {
  mpz_srcptr const z = value.get();
  if (mpz_fits_slong_p(z) != 0) return PyLong_FromLong(mpz_get_si(z));
  return int_of_bigint(z);
}

PyObject* to_int_list(std::span<const std::uint8_t> bytes) {
  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(bytes.size())));
  if (!list) return nullptr;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Ints 0 to 255 are the interpreter's cached small ints: no allocation per byte.
    PyObject* const item = PyLong_FromLong(bytes[i]);
    if (item == nullptr) return nullptr;
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);
  }
  return list.release();
}

PyObject* to_bytes_object(std::span<const std::uint8_t> bytes) {
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<Py_ssize_t>(bytes.size()));
}

PyObject* to_str(std::string_view text) {
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
}

}  // namespace razozar::python
