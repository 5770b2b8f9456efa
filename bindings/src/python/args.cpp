/*
 * Matches a Python call's arguments to a method's parameter names, filling out[i] with the
 * borrowed argument for names[i]. It raises TypeError in the interpreter's wording for too many
 * positionals, an unknown or repeated keyword, or a parameter left without a value. The
 * tuple-and-dict overload lays its call out as a vectorcall and passes it to the vectorcall
 * overload, so both conventions share one set of checks. Each error helper sets the error and
 * returns false, so callers return its result directly.
 */
#include "python/args.hpp"

#include <string>
#include <vector>

#include "python/log_sink.hpp"
#include "python/ref.hpp"

namespace razozar::python {
namespace {

struct Function {
  const char* owner;
  const char* method;
};

// Index of the parameter called `keyword`, or names.size() when there is none.
std::size_t parameter_index(std::span<const char* const> names, PyObject* keyword) {
  // This is a linear scan. names.size() serves as the not-found value, which the caller tests for.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (PyUnicode_CompareWithASCIIString(keyword, names[i]) == 0) return i;
  }
  return names.size();
}

bool too_many_positional(const Function& function, std::size_t expected, Py_ssize_t given) {
  PyErr_Format(PyExc_TypeError, "%s.%s() takes %zu positional argument%s but %zd %s given", function.owner,
               function.method, expected,
               expected == 1 ? "" : "s", given, given == 1 ? "was" : "were");
  return false;
}

// "missing 2 required positional arguments: 'c1' and 'c2'", listing names as the interpreter does.
bool missing(const Function& function, std::span<const char* const> names, std::span<PyObject*> out) {
  std::vector<const char*> absent;
  // out must arrive all nullptr, as match's value-initialised array does. A null entry is what
  // marks a parameter as not given.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (out[i] == nullptr) absent.push_back(names[i]);
  }
  std::string list;
  for (std::size_t i = 0; i < absent.size(); ++i) {
    // Two names give "'a' and 'b'". Three give "'a', 'b', and 'c'": at i=1 the separator is ", ",
    // and at i=2 it is ", and ".
    if (i > 0) list += absent.size() == 2 ? " and " : (i + 1 == absent.size() ? ", and " : ", ");
    list += '\'';
    list += absent[i];
    list += '\'';
  }
  PyErr_Format(PyExc_TypeError, "%s.%s() missing %zu required positional argument%s: %s", function.owner,
               function.method, absent.size(),
               absent.size() == 1 ? "" : "s", list.c_str());
  return false;
}

}  // namespace

bool match_arguments(const char* owner, const char* method, std::span<const char* const> names,
                     PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, std::span<PyObject*> out) {
  // Every call of the module starts here, before any of its work: the one place to read logging's
  // levels where they cannot be watched.
  refresh_logging_levels_if_polled();
  const Function function{owner, method};
  // The keyword values follow the positional ones in args.
  const Py_ssize_t positional = PyVectorcall_NARGS(nargs);
  // This is checked before copying, so out is never written past its end. For example, two names
  // and three positionals give "takes 2 positional arguments but 3 were given".
  if (static_cast<std::size_t>(positional) > names.size()) return too_many_positional(function, names.size(), positional);
  for (Py_ssize_t i = 0; i < positional; ++i) out[static_cast<std::size_t>(i)] = args[i];
  if (kwnames != nullptr) {
    const Py_ssize_t keywords = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < keywords; ++k) {
      PyObject* const keyword = PyTuple_GET_ITEM(kwnames, k);
      const std::size_t index = parameter_index(names, keyword);
      if (index == names.size()) {
        PyErr_Format(PyExc_TypeError, "%s.%s() got an unexpected keyword argument '%U'", owner, method, keyword);
        return false;
      }
      // The slot is already filled, either positionally or by an earlier keyword.
      if (out[index] != nullptr) {
        PyErr_Format(PyExc_TypeError, "%s.%s() got multiple values for argument '%s'", owner, method,
                     names[index]);
        return false;
      }
      // The value for keyword k sits at args[positional + k].
      out[index] = args[positional + k];
    }
  }
  // When every parameter came positionally, any keyword has already failed as unknown or
  // duplicate, so no slot can still be empty here.
  if (static_cast<std::size_t>(positional) == names.size()) return true;
  for (PyObject* const argument : out) {
    if (argument == nullptr) return missing(function, names, out);
  }
  return true;
}

bool match_arguments(const char* owner, const char* method, std::span<const char* const> names, PyObject* args,
                     PyObject* kwargs, std::span<PyObject*> out) {
  // Lay the call out as a vectorcall (positional values, then keyword values, and their names).
  const Py_ssize_t positional = PyTuple_GET_SIZE(args);
  const Py_ssize_t keywords = kwargs == nullptr ? 0 : PyDict_GET_SIZE(kwargs);
  PyObject* const* const items = PySequence_Fast_ITEMS(args);
  // These pointers stay borrowed from the tuple and the dict; no references are taken.
  std::vector<PyObject*> values(items, items + positional);
  PyRef kwnames;
  if (keywords > 0) {
    kwnames = PyRef::steal(PyTuple_New(keywords));
    if (!kwnames) return false;
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    for (Py_ssize_t k = 0; PyDict_Next(kwargs, &position, &key, &value); ++k) {
      // PyTuple_SET_ITEM steals a reference, hence the new one for each key. Keys and values are
      // appended in the same order, so kwnames[k] names values[positional + k].
      PyTuple_SET_ITEM(kwnames.get(), k, Py_NewRef(key));
      values.push_back(value);
    }
  }
  // With no keywords, kwnames is null, which the vectorcall overload treats as a call without
  // keywords.
  return match_arguments(owner, method, names, values.data(), positional, kwnames.get(), out);
}

}  // namespace razozar::python
