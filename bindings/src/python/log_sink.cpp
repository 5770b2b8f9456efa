#include "python/log_sink.hpp"

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "log/log.hpp"
#include "python/ref.hpp"

namespace razozar::python {
namespace {

constexpr long kTraceLevel = 5;

// The logger of one target, with its two methods bound once so that a record costs one call each.
struct TargetLogger {
  PyRef is_enabled_for;
  PyRef log;
};

// "talix::api::ziruv" -> "talix.api.ziruv".
std::string logger_name(std::string_view target) {
  std::string name;
  name.reserve(target.size());
  for (std::size_t at = 0; at < target.size(); ++at) {
    const bool separator = target.substr(at, 2) == "::";
    name += separator ? '.' : target[at];
    if (separator) ++at;
  }
  return name;
}

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Records reach the sink only from inside this module's methods, which hold the interpreter lock.
class LoggingSink final : public talix::log::Sink {
 public:
  LoggingSink(PyRef get_logger, PyRef trace_level, PyRef warning_level)
      : get_logger_(std::move(get_logger)),
        trace_level_(std::move(trace_level)),
        warning_level_(std::move(warning_level)) {}

  bool enabled(talix::log::Level level, std::string_view target) override {
    // A pending exception must not meet Python code, nor be cleared by it.
    if (PyErr_Occurred() != nullptr) return false;
    const TargetLogger* const logger = logger_for(target);
    if (logger == nullptr) return false;
    const PyRef answer = PyRef::steal(PyObject_CallOneArg(logger->is_enabled_for.get(), level_object(level)));
    if (!answer) {
      PyErr_WriteUnraisable(logger->is_enabled_for.get());
      return false;
    }
    return answer.get() == Py_True || PyObject_IsTrue(answer.get()) == 1;
  }

  void write(talix::log::Level level, std::string_view target, std::string_view message) override {
    const TargetLogger* const logger = logger_for(target);
    if (logger == nullptr) return;
    const PyRef text = PyRef::steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                                         "replace"));
    PyObject* const arguments[] = {level_object(level), text.get()};
    // A failing handler must not turn the operation that logged into a failure.
    if (!text || !PyRef::steal(PyObject_Vectorcall(logger->log.get(), arguments, 2, nullptr))) {
      PyErr_WriteUnraisable(logger->log.get());
    }
  }

 private:
  PyObject* level_object(talix::log::Level level) const {
    return level == talix::log::Level::Trace ? trace_level_.get() : warning_level_.get();
  }

  // The cached logger of the target, made on first use; nullptr after reporting a failure.
  const TargetLogger* logger_for(std::string_view target) {
    if (const auto found = loggers_.find(target); found != loggers_.end()) return &found->second;
    const std::string name = logger_name(target);
    const PyRef logger = PyRef::steal(PyObject_CallFunction(get_logger_.get(), "s#", name.data(),
                                                            static_cast<Py_ssize_t>(name.size())));
    TargetLogger bound;
    if (logger) {
      bound.is_enabled_for = PyRef::steal(PyObject_GetAttrString(logger.get(), "isEnabledFor"));
      bound.log = PyRef::steal(PyObject_GetAttrString(logger.get(), "log"));
    }
    if (!bound.is_enabled_for || !bound.log) {
      PyErr_WriteUnraisable(get_logger_.get());
      return nullptr;
    }
    return &loggers_.emplace(std::string(target), std::move(bound)).first->second;
  }

  PyRef get_logger_;
  PyRef trace_level_;
  PyRef warning_level_;
  std::unordered_map<std::string, TargetLogger, StringHash, std::equal_to<>> loggers_;
};

}  // namespace

bool install_logging_sink() {
  static bool installed = false;
  if (installed) return true;
  const PyRef logging = PyRef::steal(PyImport_ImportModule("logging"));
  if (!logging) return false;
  PyRef get_logger = PyRef::steal(PyObject_GetAttrString(logging.get(), "getLogger"));
  PyRef warning_level = PyRef::steal(PyObject_GetAttrString(logging.get(), "WARNING"));
  const PyRef null_handler_class = PyRef::steal(PyObject_GetAttrString(logging.get(), "NullHandler"));
  if (!get_logger || !warning_level || !null_handler_class) return false;
  const PyRef top = PyRef::steal(PyObject_CallFunction(get_logger.get(), "s", "talix"));
  if (!top) return false;
  const PyRef null_handler = PyRef::steal(PyObject_CallNoArgs(null_handler_class.get()));
  if (!null_handler) return false;
  if (!PyRef::steal(PyObject_CallMethod(top.get(), "addHandler", "O", null_handler.get()))) return false;
  PyRef trace_level = PyRef::steal(PyLong_FromLong(kTraceLevel));
  if (!trace_level) return false;
  // Never destroyed: the sink must outlive every record, and its references must not be released
  // after the interpreter has finalised.
  auto* const sink = new LoggingSink(std::move(get_logger), std::move(trace_level), std::move(warning_level));
  talix::log::install(sink, talix::log::Level::Trace);
  installed = true;
  return true;
}

}  // namespace razozar::python
