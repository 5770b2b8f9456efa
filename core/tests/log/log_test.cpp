/*
 * Tests the process-wide log facade: install sets the sink and its maximum level, enabled tells
 * whether a record at a level would reach the sink, trace and warning pass level, target and
 * message to it, and set_max_level changes the filter without touching the sink. A sink can also
 * refuse records by target through its own enabled. Because the sink and level are global, each
 * test sets or clears them before logging.
 */
#include "log/log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_sink.hpp"

namespace talix::log {
namespace {

// The target RefusingSink refuses; the other tests use it only as a sample value.
constexpr const char* kLogTarget = "talix::cypher::small_glwe::crt_1d_lwe::cypher";

TEST(Log, NothingIsEnabledWithoutASink) {
  // With no sink, nothing is enabled even at the most verbose level.
  install(nullptr, Level::Trace);
  EXPECT_FALSE(enabled(Level::Trace));
  EXPECT_FALSE(enabled(Level::Warning));
}

TEST(Log, AnInstalledSinkReceivesLevelTargetAndMessage) {
  RecordingSink sink;
  trace(kLogTarget, "decrypting");
  warning(kLogTarget, "partial decryption");
  const std::vector<Record> expected = {{Level::Trace, kLogTarget, "decrypting"},
                                        {Level::Warning, kLogTarget, "partial decryption"}};
  EXPECT_EQ(sink.records, expected);
}

TEST(Log, TheMaximumLevelFiltersMoreVerboseRecords) {
  RecordingSink sink(Level::Warning);
  EXPECT_TRUE(enabled(Level::Warning));
  EXPECT_FALSE(enabled(Level::Trace));
  trace(kLogTarget, "dropped");
  warning(kLogTarget, "kept");
  const std::vector<Record> expected = {{Level::Warning, kLogTarget, "kept"}};
  EXPECT_EQ(sink.records, expected);
}

TEST(Log, ARemovedSinkReceivesNothingMore) {
  RecordingSink sink;
  trace(kLogTarget, "first");
  // Removing the sink stops later records of any level, including warnings.
  install(nullptr, Level::Trace);
  trace(kLogTarget, "second");
  warning(kLogTarget, "third");
  ASSERT_EQ(sink.records.size(), 1U);
  EXPECT_EQ(sink.records[0].message, "first");
}

TEST(Log, TheMaximumLevelChangesWhileTheSinkStays) {
  RecordingSink sink;
  set_max_level(Level::Warning);
  trace(kLogTarget, "dropped");
  warning(kLogTarget, "kept");
  // Off drops warnings as well; going back to Trace lets trace records through again.
  set_max_level(Level::Off);
  warning(kLogTarget, "dropped too");
  set_max_level(Level::Trace);
  trace(kLogTarget, "kept too");
  const std::vector<Record> expected = {{Level::Warning, kLogTarget, "kept"}, {Level::Trace, kLogTarget, "kept too"}};
  EXPECT_EQ(sink.records, expected);
}

TEST(Log, ChangingTheMaximumLevelWithoutASinkEnablesNothing) {
  install(nullptr, Level::Off);
  // Raising the level alone cannot enable anything while no sink is installed.
  set_max_level(Level::Trace);
  EXPECT_FALSE(enabled(Level::Trace));
  EXPECT_FALSE(enabled(Level::Warning));
}

class RefusingSink final : public Sink {
 public:
  // Refuses exactly kLogTarget and accepts every other target.
  bool enabled(Level, std::string_view target) override { return target != kLogTarget; }
  void write(Level, std::string_view target, std::string_view) override { targets.emplace_back(target); }
  std::vector<std::string> targets;
};

TEST(Log, ASinkMayRefuseRecordsByTarget) {
  RefusingSink sink;
  install(&sink, Level::Trace);
  trace(kLogTarget, "refused");
  trace("talix::other", "accepted");
  // Removes the sink before it is destroyed at the end of the test.
  install(nullptr, Level::Off);
  // Only the accepted target reached write: a refused record is never written.
  EXPECT_EQ(sink.targets, std::vector<std::string>{"talix::other"});
}

}  // namespace
}  // namespace talix::log
