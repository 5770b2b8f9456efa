#pragma once
// Conversions between Python objects and the core's values, one per Python type. Each converter
// returns nothing with the Python exception set when the object does not convert; `named` then
// puts the parameter's name in front of a TypeError.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "bigint/bigint.hpp"

namespace razozar::python {

// An object with an integer value (its index protocol: int, bool, ...) as a big integer, read
// through the int's binary digits. TypeError for other objects.
[[nodiscard]] std::optional<talix::BigInt> to_bigint(PyObject* object);
// An integer value in [0, 2^64 - 1]. TypeError for non-integers, OverflowError out of range.
[[nodiscard]] std::optional<std::uint64_t> to_u64(PyObject* object);
// Anything the interpreter converts to a double (float, int, __float__). TypeError otherwise.
[[nodiscard]] std::optional<double> to_double(PyObject* object);
// The contents of a bytes object (not bytearray, not a list), valid while the object lives.
[[nodiscard]] std::optional<std::span<const std::uint8_t>> to_bytes(PyObject* object);
// The UTF-8 text of a str, valid while the object lives. UnicodeEncodeError for lone surrogates.
[[nodiscard]] std::optional<std::string_view> to_utf8(PyObject* object);

// Replaces a pending TypeError with TypeError("argument '<name>': <message>"), which takes over
// the original's cause; any other pending exception is left as it is.
void name_type_error(const char* name);

// The converted value, or nothing after naming the argument in a TypeError.
template <class T>
[[nodiscard]] std::optional<T> named(const char* name, std::optional<T> value) {
  if (!value) name_type_error(name);
  return value;
}
template <class T>
[[nodiscard]] T* named(const char* name, T* value) {
  if (value == nullptr) name_type_error(name);
  return value;
}

// A new Python int with the value (nullptr with MemoryError set on failure).
[[nodiscard]] PyObject* from_bigint(const talix::BigInt& value);
// A new list of ints 0 to 255.
[[nodiscard]] PyObject* to_int_list(std::span<const std::uint8_t> bytes);
// A new bytes object.
[[nodiscard]] PyObject* to_bytes_object(std::span<const std::uint8_t> bytes);
// A new str from UTF-8 text.
[[nodiscard]] PyObject* to_str(std::string_view text);

}  // namespace razozar::python
