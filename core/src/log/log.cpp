/*
 * Installs, retunes and forwards to the one process-wide sink, holding max_level at Off whenever
 * none is installed.
 */
#include "log/log.hpp"

namespace talix::log {

void install(Sink* sink, Level max_level) noexcept {
  // The level drops to Off before the sink changes and rises only for a non-null sink, so passing
  // nullptr leaves it Off.
  detail::max_level.store(static_cast<int>(Level::Off), std::memory_order_relaxed);
  detail::sink.store(sink, std::memory_order_release);
  if (sink != nullptr) detail::max_level.store(static_cast<int>(max_level), std::memory_order_relaxed);
}

void set_max_level(Level max_level) noexcept {
  if (detail::sink.load(std::memory_order_acquire) != nullptr) {
    detail::max_level.store(static_cast<int>(max_level), std::memory_order_relaxed);
  }
}

void write(Level level, std::string_view target, std::string_view message) {
  Sink* const sink = detail::sink.load(std::memory_order_acquire);
  // The global level only bounds verbosity; the sink still filters by level and target.
  if (sink != nullptr && sink->enabled(level, target)) sink->write(level, target, message);
}

}  // namespace talix::log
