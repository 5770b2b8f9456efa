#pragma once
// The logging facade: records with a level, a target (the module path) and a message.
// Nothing is written until a host installs a sink; with none installed, `enabled` is one relaxed load.
// Operations run on many threads at once, so a sink is called from any thread, concurrently.

#include <atomic>
#include <string_view>

namespace talix::log {

// Ordered by verbosity: a sink admitting Trace admits Warning too.
enum class Level : int { Off = 0, Warning = 1, Trace = 2 };

class Sink {
 public:
  virtual ~Sink() = default;
  // Whether records of this level and target would be written; called before a message is made,
  // in the middle of operations, so it must answer from state it already holds.
  [[nodiscard]] virtual bool enabled(Level level, std::string_view target) = 0;
  virtual void write(Level level, std::string_view target, std::string_view message) = 0;
};

namespace detail {
inline std::atomic<int> max_level{static_cast<int>(Level::Off)};
inline std::atomic<Sink*> sink{nullptr};
}  // namespace detail

// Installs the sink (not owned; it must outlive its installation and every record in flight)
// admitting records up to max_level. Passing nullptr removes any sink.
void install(Sink* sink, Level max_level) noexcept;

// Changes the most verbose level handed to the installed sink, for a sink whose wishes change
// (Off when it wants nothing, so that every check stays one load). No effect without a sink.
void set_max_level(Level max_level) noexcept;

// True when a record of this level could be written at all. Cheap: the hot-path check.
[[nodiscard]] inline bool enabled(Level level) noexcept {
  return static_cast<int>(level) <= detail::max_level.load(std::memory_order_relaxed);
}

// Hands the record to the sink when one is installed and it admits the level and target.
void write(Level level, std::string_view target, std::string_view message);

inline void trace(std::string_view target, std::string_view message) {
  if (enabled(Level::Trace)) write(Level::Trace, target, message);
}

inline void warning(std::string_view target, std::string_view message) {
  if (enabled(Level::Warning)) write(Level::Warning, target, message);
}

}  // namespace talix::log
