/*
 * Feeds the same events to the console analytics and to a recording one, then compares each
 * written line, parsed as JSON, with the recorded event.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/AnalyticsEvent.h"
#include "platform/web/ConsoleAnalytics.h"

namespace {

TEST(ConsoleAnalytics, WritesEachEventAsOneJsonLineLikeTheDesktopsSinks) {
    std::vector<std::string> lines;
    Platform::ConsoleAnalytics analytics([&](const std::string& line) { lines.push_back(line); });
    Platform::RecordingAnalytics reference;
    analytics.GameStarted("LEVEL 3");
    reference.GameStarted("LEVEL 3");
    analytics.GameFinished(false, 12, "LEVEL 3");
    reference.GameFinished(false, 12, "LEVEL 3");
    // The newline in the name must be escaped, or one event would spread over two lines.
    analytics.GameStarted("name \"quoted\"\nnext");
    reference.GameStarted("name \"quoted\"\nnext");

    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i].find('\n'), std::string::npos);
        EXPECT_EQ(nlohmann::json::parse(lines[i]), Platform::ToJson(reference.Events()[i]));
    }
    // Spells the fields out, since the loop above would not notice a mistake in ToJson that both
    // sides share.
    EXPECT_EQ(
        nlohmann::json::parse(lines[1]),
        nlohmann::json({{"event", "game_finished"}, {"levelComplete", false}, {"score", 12}, {"level", "LEVEL 3"}}));
}

}  // namespace
