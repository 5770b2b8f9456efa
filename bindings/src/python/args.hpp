#pragma once
// A method's row, its one declaration: its name, whether it takes a receiver, whether its core work
// runs without the interpreter lock, its body and its parameters. The method table entry, the text
// signature and the matching of call arguments are made from it. Every parameter of this module's
// methods is positional-or-keyword and required, so one matcher serves them all; it reports
// mistakes with the interpreter's usual wording, naming the method with its class
// ("SecretContext.add()").

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "python/convert.hpp"
#include "python/interpreter_lock.hpp"

namespace razozar::python {

// Whether a method takes the receiver ($self) or is a static method of its class.
enum class Kind { Instance, Static };

// Whether a method's core work runs with the interpreter lock kept or released. Releasing and
// taking it back costs about 0.1 µs, so only work well above that (a few microseconds) releases it.
enum class Lock { Kept, Released };

template <std::size_t N>
class Call;

// A method's row. The body gets the call with its arguments matched to the parameters, in order.
template <std::size_t N>
struct Method {
  const char* name;
  Kind kind;
  Lock lock;
  PyObject* (*body)(const Call<N>& call);
  std::array<const char*, N> parameters = {};
};
template <class... Names>
Method(const char*, Kind, Lock, PyObject* (*)(const Call<sizeof...(Names)>&), Names...) -> Method<sizeof...(Names)>;

// One call of a method: its receiver (nullptr for a static method or a constructor), its arguments
// in the row's parameter order (borrowed), and the row, which says how to run its core work.
template <std::size_t N>
class Call {
 public:
  Call(PyObject* self, const std::array<PyObject*, N>& arguments, const Method<N>& row)
      : self_(self), arguments_(arguments), row_(row) {}

  [[nodiscard]] PyObject* self() const { return self_; }
  [[nodiscard]] PyObject* operator[](std::size_t i) const { return arguments_[i]; }

  // convert(argument i), or nothing after naming its parameter in a TypeError (see `named`).
  template <class Convert>
  [[nodiscard]] auto converted(std::size_t i, Convert convert) const {
    return named(row_.parameters[i], convert(arguments_[i]));
  }

  // Runs work(), the method's core work, without the interpreter lock when the row releases it.
  template <class Work>
  [[nodiscard]] std::invoke_result_t<Work&> run(Work&& work) const {
    if (row_.lock == Lock::Released) return with_lock_released(work);
    return work();
  }

 private:
  PyObject* self_;
  std::array<PyObject*, N> arguments_;
  const Method<N>& row_;
};

namespace detail {

// Writes "name($self, a, b)\n--\n\n" to out, when out is not nullptr; returns its length.
constexpr std::size_t write_text_signature(std::string_view name, bool self, std::span<const char* const> parameters,
                                           char* out) {
  std::size_t length = 0;
  const auto put = [&](std::string_view piece) {
    if (out != nullptr) std::copy(piece.begin(), piece.end(), out + length);
    length += piece.size();
  };
  put(name);
  put("(");
  if (self) put("$self");
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (self || i > 0) put(", ");
    put(parameters[i]);
  }
  put(")\n--\n\n");
  return length;
}

template <std::size_t Length>
constexpr std::array<char, Length + 1> text_signature(std::string_view name, bool self,
                                                      std::span<const char* const> parameters) {
  std::array<char, Length + 1> text{};
  write_text_signature(name, self, parameters, text.data());
  return text;
}

}  // namespace detail

// A method's documentation: its text signature alone, "add($self, c1, c2)\n--\n\n", which is what
// inspect.signature reads; a static method has no receiver.
template <const auto& Row>
inline constexpr auto kTextSignature =
    detail::text_signature<detail::write_text_signature(Row.name, Row.kind == Kind::Instance, Row.parameters,
                                                        nullptr)>(Row.name, Row.kind == Kind::Instance,
                                                                  Row.parameters);

// A class's documentation: its constructor's text signature under the class's name,
// "SecretContext(security_bits)\n--\n\n".
template <const char* const& ClassName, const auto& Constructor>
inline constexpr auto kClassTextSignature =
    detail::text_signature<detail::write_text_signature(ClassName, false, Constructor.parameters, nullptr)>(
        ClassName, false, Constructor.parameters);

// The C signature of a METH_FASTCALL | METH_KEYWORDS method (self is nullptr for static methods).
using FastcallMethod = PyObject* (*)(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

// A method table entry whose doc is the text signature alone.
[[nodiscard]] inline PyMethodDef fastcall_method(const char* name, FastcallMethod function, const char* doc,
                                                 Kind kind) {
  const int flags = METH_FASTCALL | METH_KEYWORDS | (kind == Kind::Static ? METH_STATIC : 0);
  // The table stores every kind of method under one pointer type; the flags tell the real one.
  return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function)), flags, doc};
}

// Fills out[i] with the argument for names[i] (borrowed) from a vectorcall (METH_FASTCALL |
// METH_KEYWORDS). On a missing, surplus, duplicate or unknown argument: false with TypeError set.
[[nodiscard]] bool match_arguments(const char* owner, const char* method, std::span<const char* const> names,
                                   PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                                   std::span<PyObject*> out);
// The same for the tuple-and-dict convention of tp_new; kwargs may be nullptr.
[[nodiscard]] bool match_arguments(const char* owner, const char* method, std::span<const char* const> names,
                                   PyObject* args, PyObject* kwargs, std::span<PyObject*> out);

// The arguments of a vectorcall to owner's method `row` in parameter order, or nothing with
// TypeError set.
template <std::size_t N>
[[nodiscard]] std::optional<std::array<PyObject*, N>> match(const char* owner, const Method<N>& row,
                                                            PyObject* const* args, Py_ssize_t nargs,
                                                            PyObject* kwnames) {
  std::array<PyObject*, N> out{};
  if (!match_arguments(owner, row.name, row.parameters, args, nargs, kwnames, out)) return std::nullopt;
  return out;
}

// The arguments of a tuple-and-dict call in parameter order, or nothing with TypeError set.
template <std::size_t N>
[[nodiscard]] std::optional<std::array<PyObject*, N>> match(const char* owner, const Method<N>& row, PyObject* args,
                                                            PyObject* kwargs) {
  std::array<PyObject*, N> out{};
  if (!match_arguments(owner, row.name, row.parameters, args, kwargs, out)) return std::nullopt;
  return out;
}

}  // namespace razozar::python
