#include "python/log_sink.hpp"

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "log/log.hpp"
#include "sync/fork.hpp"
#include "python/interpreter_lock.hpp"
#include "python/ref.hpp"

namespace razozar::python {
namespace {

using talix::log::Level;

constexpr long kTraceLevel = 5;
constexpr std::string_view kTopLogger = "talix";
constexpr std::string_view kTopLoggerPrefix = "talix.";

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

// How a logger relates to the logger of a target.
enum class Kinship { Same, Ancestor, None };

// Compares the logger name "talix.api" with the target "talix::api::ziruv" without building the
// target's logger name: each '.' of the name stands for "::" in the target. The root logger (the
// empty name here) is everyone's ancestor.
Kinship kinship(std::string_view name, std::string_view target) {
  if (name.empty()) return Kinship::Ancestor;
  std::size_t at = 0;
  for (const char c : name) {
    if (c == '.') {
      if (target.substr(at, 2) != "::") return Kinship::None;
      at += 2;
    } else {
      if (at >= target.size() || target[at] != c) return Kinship::None;
      ++at;
    }
  }
  if (at == target.size()) return Kinship::Same;
  return target.substr(at, 2) == "::" ? Kinship::Ancestor : Kinship::None;
}

// One logger as `logging` saw it at the last change of its configuration.
struct LoggerLevel {
  std::string name;      // "" for the root logger
  long effective_level;  // its getEffectiveLevel()
  bool disabled;         // its own records are dropped; its descendants' are not
};

// The part of logging's configuration that decides whether this module's records are wanted: the
// loggers under "talix" (or the root logger alone if there are none) and logging.disable's level.
struct LevelSnapshot {
  long disable_level = std::numeric_limits<long>::max();
  std::vector<LoggerLevel> loggers;

  // What the target's logger would answer to isEnabledFor(level). That logger need not exist yet:
  // one that does not has no level of its own and takes its nearest existing ancestor's.
  [[nodiscard]] bool wants(long level, std::string_view target) const {
    if (level <= disable_level) return false;
    const LoggerLevel* nearest = nullptr;
    for (const LoggerLevel& logger : loggers) {
      switch (kinship(logger.name, target)) {
        case Kinship::Same:
          return !logger.disabled && level >= logger.effective_level;
        case Kinship::Ancestor:
          if (nearest == nullptr || logger.name.size() > nearest->name.size()) nearest = &logger;
          break;
        case Kinship::None:
          break;
      }
    }
    return nearest != nullptr && level >= nearest->effective_level;
  }

  // The most verbose level that any target could want, so that the facade drops everything more
  // verbose with one load. It may promise more than `wants` grants, never less.
  [[nodiscard]] Level most_verbose(long warning_level) const {
    long lowest = std::numeric_limits<long>::max();
    for (const LoggerLevel& logger : loggers) lowest = std::min(lowest, logger.effective_level);
    const auto possible = [&](long level) { return level > disable_level && level >= lowest; };
    if (possible(kTraceLevel)) return Level::Trace;
    return possible(warning_level) ? Level::Warning : Level::Off;
  }
};

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Where logging keeps its configuration, and the objects a record is logged with.
struct LoggingModule {
  PyRef get_logger;     // logging.getLogger
  PyRef logger_class;   // logging.Logger
  PyRef manager;        // logging.Logger.manager: the loggers, the disable level, _clear_cache
  PyRef disable;        // logging.disable
  PyRef trace_level;    // 5
  PyRef warning_level;  // logging.WARNING
  long warning = 0;
};

class LoggingSink final : public talix::log::Sink {
 public:
  explicit LoggingSink(LoggingModule logging) : logging_(std::move(logging)) {}

  // Called from any thread, with or without the interpreter lock: no Python code runs here.
  bool enabled(Level level, std::string_view target) override {
    const std::lock_guard lock(levels_mutex_);
    return levels_.wants(python_level(level), target);
  }

  // A wanted record. Operations that run without the interpreter lock get here without it, so it
  // is taken for the record and given back. When the interpreter is exiting, taking it ends a
  // daemon thread by unwinding its stack: no Python reference is owned by a C++ object across a
  // call that may take the lock, so that unwinding releases none without the lock.
  void write(Level level, std::string_view target, std::string_view message) override {
    with_lock_held([&] {
      // A pending exception (a record made on a failure path) must outlive the handlers.
      PyObject* type = nullptr;
      PyObject* value = nullptr;
      PyObject* traceback = nullptr;
      PyErr_Fetch(&type, &value, &traceback);
      emit(python_level_object(level), target, message);
      PyErr_Restore(type, value, traceback);
    });
  }

  // Learns of every change of logging's levels, then reads them. Logging calls its manager's
  // private _clear_cache after every setLevel and logging.disable; hooking it makes a change known
  // at once at no cost to calls. Where that hook is missing or is not called for both kinds of
  // change (a release of Python that renamed it), the hook is taken out again and the levels are
  // read at the start of every call instead (refresh_if_polled), with nothing of logging replaced.
  // False with the exception set when logging cannot be read at all.
  bool watch_configuration(PyObject* top_logger) {
    if (!hook_clear_cache()) {
      if (!PyErr_ExceptionMatches(PyExc_AttributeError) && !PyErr_ExceptionMatches(PyExc_TypeError)) return false;
      PyErr_Clear();
    } else if (hook_follows_changes(top_logger)) {
      return refresh();
    } else if (PyErr_Occurred() || !unhook_clear_cache()) {
      return false;
    }
    polled_ = true;
    return refresh();
  }

  // Reads the levels again when they are polled; called with the interpreter lock at the start of
  // every call, before any record can be made. A failure leaves the previous levels in force.
  void refresh_if_polled() {
    if (!polled_ || refreshing_) return;
    refreshing_ = true;  // the code run below may call into this module
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    if (!refresh()) PyErr_WriteUnraisable(logging_.get_logger.get());
    PyErr_Restore(type, value, traceback);
    refreshing_ = false;
  }

 private:
  [[nodiscard]] long python_level(Level level) const {
    return level == Level::Trace ? kTraceLevel : logging_.warning;
  }
  [[nodiscard]] PyObject* python_level_object(Level level) const {
    return level == Level::Trace ? logging_.trace_level.get() : logging_.warning_level.get();
  }

  // logger.log(level, message) for the target's logger; a failure is reported as unraisable, never
  // turned into a failure of the operation that logged. Holds the interpreter lock.
  void emit(PyObject* level, std::string_view target, std::string_view message) {
    PyObject* const log = log_method(target);
    if (log == nullptr) {
      PyErr_WriteUnraisable(logging_.get_logger.get());
      return;
    }
    PyObject* const text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace");
    PyObject* const arguments[] = {level, text};
    PyObject* const done = text != nullptr ? PyObject_Vectorcall(log, arguments, 2, nullptr) : nullptr;
    if (done == nullptr) PyErr_WriteUnraisable(log);
    Py_XDECREF(done);
    Py_XDECREF(text);
  }

  // The bound `log` method of the target's logger (borrowed; cached), or nullptr with the exception
  // set. The cache is guarded by the interpreter lock.
  PyObject* log_method(std::string_view target) {
    if (const auto found = log_methods_.find(target); found != log_methods_.end()) return found->second.get();
    const std::string name = logger_name(target);
    PyObject* const logger = PyObject_CallFunction(logging_.get_logger.get(), "s#", name.data(),
                                                   static_cast<Py_ssize_t>(name.size()));
    PyObject* const log = logger != nullptr ? PyObject_GetAttrString(logger, "log") : nullptr;
    Py_XDECREF(logger);
    if (log == nullptr) return nullptr;
    return log_methods_.emplace(std::string(target), PyRef::steal(log)).first->second.get();
  }

  // Puts a hook in place of the manager's _clear_cache. False with the exception set.
  bool hook_clear_cache() {
    PyObject* const manager = logging_.manager.get();
    const PyRef own = PyRef::steal(PyObject_GenericGetDict(manager, nullptr));
    if (!own) return false;
    had_own_clear_cache_ = PyDict_GetItemString(own.get(), "_clear_cache") != nullptr;
    original_clear_cache_ = PyRef::steal(PyObject_GetAttrString(manager, "_clear_cache"));
    if (!original_clear_cache_) return false;
    if (!PyCallable_Check(original_clear_cache_.get())) {
      PyErr_SetString(PyExc_TypeError, "logging's manager has no callable _clear_cache");
      return false;
    }
    static PyMethodDef hook = {"_clear_cache", clear_cache_hook, METH_NOARGS, nullptr};
    const PyRef self = PyRef::steal(PyCapsule_New(this, nullptr, nullptr));
    if (!self) return false;
    const PyRef wrapper = PyRef::steal(PyCFunction_New(&hook, self.get()));
    if (!wrapper) return false;
    return PyObject_SetAttrString(manager, "_clear_cache", wrapper.get()) == 0;
  }

  // Puts the manager's _clear_cache back as it was. False with the exception set.
  bool unhook_clear_cache() {
    PyObject* const manager = logging_.manager.get();
    const int done = had_own_clear_cache_ ? PyObject_SetAttrString(manager, "_clear_cache", original_clear_cache_.get())
                                          : PyObject_DelAttrString(manager, "_clear_cache");
    original_clear_cache_ = PyRef();
    return done == 0;
  }

  // Whether both kinds of change reach the hook: sets the top logger's level and logging.disable's
  // to what they already are, which changes nothing else. False, maybe with an exception set, when
  // either does not.
  bool hook_follows_changes(PyObject* top_logger) {
    const std::uint64_t before = refreshes_started_;
    const PyRef level = PyRef::steal(PyObject_GetAttrString(top_logger, "level"));
    if (!level || !PyRef::steal(PyObject_CallMethod(top_logger, "setLevel", "O", level.get()))) return false;
    const std::uint64_t after_set_level = refreshes_started_;
    const PyRef disable_level = PyRef::steal(PyObject_GetAttrString(logging_.manager.get(), "disable"));
    if (!disable_level || !PyRef::steal(PyObject_CallOneArg(logging_.disable.get(), disable_level.get()))) return false;
    return after_set_level != before && refreshes_started_ != after_set_level;
  }

  static PyObject* clear_cache_hook(PyObject* self, PyObject*) {
    return static_cast<LoggingSink*>(PyCapsule_GetPointer(self, nullptr))->clear_cache();
  }

  PyObject* clear_cache() {
    PyRef done = PyRef::steal(PyObject_CallNoArgs(original_clear_cache_.get()));
    if (!done) return nullptr;
    // Failing to read the levels must not make setLevel fail: the previous levels stay.
    if (!refresh()) PyErr_WriteUnraisable(original_clear_cache_.get());
    return done.release();
  }

  // Reads the levels from logging and publishes them. Reading runs Python code, which may let
  // another thread change a level and refresh meanwhile: only the latest refresh to start publishes.
  bool refresh() {
    const std::uint64_t started = ++refreshes_started_;
    LevelSnapshot fresh;
    if (!read_levels(fresh)) return false;
    const Level most_verbose = fresh.most_verbose(logging_.warning);
    const std::lock_guard lock(levels_mutex_);
    if (started != refreshes_started_) return true;
    levels_ = std::move(fresh);
    talix::log::set_max_level(most_verbose);
    return true;
  }

  bool read_levels(LevelSnapshot& out) const {
    const PyRef disable = PyRef::steal(PyObject_GetAttrString(logging_.manager.get(), "disable"));
    if (!disable) return false;
    out.disable_level = PyLong_AsLong(disable.get());
    if (out.disable_level == -1 && PyErr_Occurred()) return false;
    const PyRef logger_dict = PyRef::steal(PyObject_GetAttrString(logging_.manager.get(), "loggerDict"));
    // A list of the items, so that loggers made by the code run below cannot upset the iteration.
    const PyRef items = PyRef::steal(logger_dict ? PyMapping_Items(logger_dict.get()) : nullptr);
    if (!items) return false;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items.get()); ++i) {
      PyObject* const item = PyList_GET_ITEM(items.get(), i);
      PyObject* const name = PyTuple_GET_ITEM(item, 0);
      if (!PyUnicode_Check(name)) continue;
      Py_ssize_t size = 0;
      const char* const utf8 = PyUnicode_AsUTF8AndSize(name, &size);
      if (utf8 == nullptr) return false;
      const std::string_view text(utf8, static_cast<std::size_t>(size));
      if (text != kTopLogger && !text.starts_with(kTopLoggerPrefix)) continue;
      PyObject* const logger = PyTuple_GET_ITEM(item, 1);
      const int is_logger = PyObject_IsInstance(logger, logging_.logger_class.get());
      if (is_logger < 0) return false;
      if (is_logger == 1 && !append_logger(out, text, logger)) return false;
    }
    if (!out.loggers.empty()) return true;
    const PyRef root = PyRef::steal(PyObject_GetAttrString(logging_.manager.get(), "root"));
    return root && append_logger(out, "", root.get());
  }

  static bool append_logger(LevelSnapshot& out, std::string_view name, PyObject* logger) {
    const PyRef effective = PyRef::steal(PyObject_CallMethod(logger, "getEffectiveLevel", nullptr));
    if (!effective) return false;
    const long level = PyLong_AsLong(effective.get());
    if (level == -1 && PyErr_Occurred()) return false;
    const PyRef disabled_flag = PyRef::steal(PyObject_GetAttrString(logger, "disabled"));
    if (!disabled_flag) return false;
    const int disabled = PyObject_IsTrue(disabled_flag.get());
    if (disabled < 0) return false;
    out.loggers.push_back({std::string(name), level, disabled == 1});
    return true;
  }

  LoggingModule logging_;
  PyRef original_clear_cache_;        // while hooked
  bool had_own_clear_cache_ = false;  // the manager itself, not its class, held _clear_cache
  bool polled_ = false;               // no hook: the levels are read at the start of every call
  bool refreshing_ = false;           // guarded by the interpreter lock
  std::uint64_t refreshes_started_ = 0;  // guarded by the interpreter lock
  // Held only to read the levels, or to publish new ones under the interpreter lock, which a forking
  // thread holds: a holder cut off by a fork was only reading, so a fork leaves the mutex free.
  talix::sync::ForkSafeMutex levels_mutex_;
  LevelSnapshot levels_;  // guarded by levels_mutex_
  std::unordered_map<std::string, PyRef, StringHash, std::equal_to<>> log_methods_;
};

// The sink once installed; guarded by the interpreter lock.
LoggingSink* installed_sink = nullptr;

}  // namespace

bool install_logging_sink() {
  if (installed_sink != nullptr) return true;
  const PyRef logging = PyRef::steal(PyImport_ImportModule("logging"));
  if (!logging) return false;
  LoggingModule module;
  module.get_logger = PyRef::steal(PyObject_GetAttrString(logging.get(), "getLogger"));
  module.logger_class = PyRef::steal(PyObject_GetAttrString(logging.get(), "Logger"));
  module.warning_level = PyRef::steal(PyObject_GetAttrString(logging.get(), "WARNING"));
  module.disable = PyRef::steal(PyObject_GetAttrString(logging.get(), "disable"));
  const PyRef null_handler_class = PyRef::steal(PyObject_GetAttrString(logging.get(), "NullHandler"));
  if (!module.get_logger || !module.logger_class || !module.warning_level || !module.disable || !null_handler_class) {
    return false;
  }
  module.manager = PyRef::steal(PyObject_GetAttrString(module.logger_class.get(), "manager"));
  module.trace_level = PyRef::steal(PyLong_FromLong(kTraceLevel));
  if (!module.manager || !module.trace_level) return false;
  module.warning = PyLong_AsLong(module.warning_level.get());
  if (module.warning == -1 && PyErr_Occurred()) return false;

  const PyRef top = PyRef::steal(PyObject_CallFunction(module.get_logger.get(), "s#", kTopLogger.data(),
                                                       static_cast<Py_ssize_t>(kTopLogger.size())));
  if (!top) return false;
  const PyRef null_handler = PyRef::steal(PyObject_CallNoArgs(null_handler_class.get()));
  if (!null_handler) return false;
  if (!PyRef::steal(PyObject_CallMethod(top.get(), "addHandler", "O", null_handler.get()))) return false;
  // Never destroyed: the sink must outlive every record, and its references must not be released
  // after the interpreter has finalised.
  auto* const sink = new LoggingSink(std::move(module));
  // Installed wanting nothing; reading the levels then sets what is wanted.
  talix::log::install(sink, Level::Off);
  if (!sink->watch_configuration(top.get())) return false;
  installed_sink = sink;
  return true;
}

void refresh_logging_levels_if_polled() {
  if (installed_sink != nullptr) installed_sink->refresh_if_polled();
}

}  // namespace razozar::python
