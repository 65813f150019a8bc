/*
 * Tests the analytics sinks and the two helpers behind their output, ToJson and FormatUtcTime. The
 * sinks are checked for what they record, forward or append to a file, and for staying quiet
 * towards the caller when the file cannot be written. A fixed clock makes the written lines
 * comparable byte for byte.
 */
#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Analytics.h"
#include "platform/AnalyticsEvent.h"
#include "platform/Files.h"

namespace fs = std::filesystem;
using Platform::AnalyticsEvent;

namespace {

class AnalyticsTest : public ::testing::Test {
protected:

    TestSupport::TempDir temp{"analytics"};
    fs::path dir = temp.Path();
};

// 2024-05-01T12:34:56.789Z
const auto kFixedTime = std::chrono::system_clock::time_point(std::chrono::milliseconds(1714566896789));

TEST_F(AnalyticsTest, RecordingKeepsEventsInOrderAndForwards) {
    Platform::RecordingAnalytics downstream;
    Platform::RecordingAnalytics analytics(&downstream);
    analytics.GameStarted("Level 3");
    analytics.GameFinished(true, 120, "Level 3");

    ASSERT_EQ(analytics.Events().size(), 2u);
    EXPECT_EQ(analytics.Events()[0].name, "game_started");
    EXPECT_EQ(analytics.Events()[0].fields, nlohmann::json({{"level", "Level 3"}}));
    EXPECT_EQ(analytics.Events()[1].name, "game_finished");
    // The json library compares numbers by value across integer and floating types, so 120 matches
    // even if the score is stored as a double.
    EXPECT_EQ(analytics.Events()[1].fields,
              nlohmann::json({{"levelComplete", true}, {"score", 120}, {"level", "Level 3"}}));
    EXPECT_EQ(downstream.Events().size(), 2u);
    analytics.Clear();
    EXPECT_TRUE(analytics.Events().empty());
}

TEST_F(AnalyticsTest, JsonLinesWritesOneStampedObjectPerEvent) {
    // The "state" directory does not exist yet, so the sink has to create it.
    const fs::path path = dir / "state" / "analytics.jsonl";
    std::ostringstream diagnostics;
    Platform::JsonLinesAnalytics analytics(path, diagnostics, [] { return kFixedTime; });
    analytics.GameStarted("Level 1");
    analytics.GameFinished(false, -5, "Level 1");

    std::string error;
    // If the read fails, value_or puts the reason into the comparison, so the failure message
    // shows it. The keys come out in alphabetical order, and the score is written as a floating
    // number, -5.0.
    EXPECT_EQ(Platform::Files::ReadAll(path, &error).value_or(error),
              R"({"event":"game_started","level":"Level 1","time":"2024-05-01T12:34:56.789Z"})"
              "\n"
              R"({"event":"game_finished","level":"Level 1","levelComplete":false,"score":-5.0,)"
              R"("time":"2024-05-01T12:34:56.789Z"})"
              "\n");
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(AnalyticsTest, FailingSinkIsReportedOnceAndNeverThrows) {
    std::ostringstream diagnostics;
    Platform::JsonLinesAnalytics analytics(dir, diagnostics);  // a directory cannot be appended to
    EXPECT_NO_THROW(analytics.GameStarted("Level 1"));
    EXPECT_NO_THROW(analytics.GameFinished(true, 1, "Level 1"));
    const std::string report = diagnostics.str();
    // Two events fail but only one line is reported, so a broken sink does not flood the
    // diagnostics.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    EXPECT_NE(report.find(dir.string()), std::string::npos) << report;
}

TEST(AnalyticsEventJson, NameIsTheEventFieldAndWins) {
    // A field that is itself called "event" loses to the event's name: "stale" is replaced by
    // "game_started".
    EXPECT_EQ(Platform::ToJson({"game_started", {{"level", "L"}, {"event", "stale"}}}),
              nlohmann::json({{"event", "game_started"}, {"level", "L"}}));
    // Null fields still give an object, holding just the name.
    EXPECT_EQ(Platform::ToJson({"bare", nullptr}), nlohmann::json({{"event", "bare"}}));
}

TEST(AnalyticsTime, FormatsUtcWithMilliseconds) {
    using std::chrono::milliseconds;
    using TimePoint = std::chrono::system_clock::time_point;
    EXPECT_EQ(Platform::FormatUtcTime(kFixedTime), "2024-05-01T12:34:56.789Z");
    EXPECT_EQ(Platform::FormatUtcTime(TimePoint(milliseconds(5))), "1970-01-01T00:00:00.005Z");
    // One millisecond before the epoch must round down to the previous second, giving 59.999.
    // Rounding towards zero would leave second 0 with -1 milliseconds.
    EXPECT_EQ(Platform::FormatUtcTime(TimePoint(milliseconds(-1))), "1969-12-31T23:59:59.999Z");
}

}  // namespace
