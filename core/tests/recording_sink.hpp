#pragma once
// A log sink for tests: installed for its lifetime, it keeps every record it is handed.

#include <string>
#include <string_view>
#include <vector>

#include "log/log.hpp"

namespace talix::log {

struct Record {
  Level level;
  std::string target;
  std::string message;
  friend bool operator==(const Record&, const Record&) = default;
};

class RecordingSink final : public Sink {
 public:
  explicit RecordingSink(Level max_level = Level::Trace) { install(this, max_level); }
  RecordingSink(const RecordingSink&) = delete;
  RecordingSink& operator=(const RecordingSink&) = delete;
  ~RecordingSink() override { install(nullptr, Level::Off); }

  bool enabled(Level, std::string_view) override { return true; }
  void write(Level level, std::string_view target, std::string_view message) override {
    records.push_back({level, std::string(target), std::string(message)});
  }

  std::vector<Record> records;
};

}  // namespace talix::log
