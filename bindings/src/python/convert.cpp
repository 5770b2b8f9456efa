#include "python/convert.hpp"

#include <gmp.h>

#include <cstdlib>

#include "python/ref.hpp"

// The int conversions below read and write the interpreter's own digit array, whose layout changed
// in Python 3.12 (ob_digit moved, ob_size no longer carries the sign).
#if PY_VERSION_HEX >= 0x030C0000
#error "the int conversion is written for the PyLong layout of Python 3.11"
#endif

namespace razozar::python {
namespace {

// The interpreter stores an int as sign-and-magnitude: |ob_size| digits of PyLong_SHIFT bits each,
// least significant first, in 32-bit words whose top bits are zero. GMP reads and writes that layout
// directly when told the unused top bits ("nails"), so no decimal text is ever made.
constexpr std::size_t kDigitBytes = sizeof(digit);
constexpr std::size_t kNails = kDigitBytes * 8 - PyLong_SHIFT;

talix::BigInt bigint_of_exact_int(PyObject* integer) {
  const auto* const object = reinterpret_cast<const PyLongObject*>(integer);
  const Py_ssize_t size = Py_SIZE(integer);
  talix::BigInt value;
  mpz_import(value.get(), static_cast<std::size_t>(std::labs(size)), -1, kDigitBytes, 0, kNails, object->ob_digit);
  if (size < 0) mpz_neg(value.get(), value.get());
  return value;
}

}  // namespace

std::optional<talix::BigInt> to_bigint(PyObject* object) {
  if (PyLong_CheckExact(object)) return bigint_of_exact_int(object);
  // Since Python 3.10 the index protocol always yields an exact int.
  const PyRef integer = PyRef::steal(PyNumber_Index(object));
  if (!integer) return std::nullopt;
  return bigint_of_exact_int(integer.get());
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
  const std::size_t digits = (mpz_sizeinbase(z, 2) + PyLong_SHIFT - 1) / PyLong_SHIFT;
  PyLongObject* const result = _PyLong_New(static_cast<Py_ssize_t>(digits));
  if (result == nullptr) return nullptr;
  std::size_t written = 0;
  mpz_export(result->ob_digit, &written, -1, kDigitBytes, 0, kNails, z);
  // mpz_sizeinbase is exact in base 2, so the export fills every digit and the top one is non-zero.
  const auto size = static_cast<Py_ssize_t>(written);
  Py_SET_SIZE(result, mpz_sgn(z) < 0 ? -size : size);
  return reinterpret_cast<PyObject*>(result);
}

PyObject* to_int_list(const std::vector<std::uint8_t>& bytes) {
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

PyObject* to_bytes_object(const std::vector<std::uint8_t>& bytes) {
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<Py_ssize_t>(bytes.size()));
}

PyObject* to_str(std::string_view text) {
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
}

}  // namespace razozar::python
