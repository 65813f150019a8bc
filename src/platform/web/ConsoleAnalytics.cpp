/*
 * Turns each game event into a line of JSON: recorded_ builds it, and EmitLatest passes it on and
 * empties the recorder.
 */
#include "platform/web/ConsoleAnalytics.h"

#include "platform/AnalyticsEvent.h"

namespace Platform {

void ConsoleAnalytics::GameStarted(const std::string& levelText) {
    recorded_.GameStarted(levelText);
    EmitLatest();
}

void ConsoleAnalytics::GameFinished(bool levelComplete, double score, const std::string& levelText) {
    recorded_.GameFinished(levelComplete, score, levelText);
    EmitLatest();
}

void ConsoleAnalytics::EmitLatest() {
    const nlohmann::json line = ToJson(recorded_.Events().back());
    recorded_.Clear();
    // Invalid UTF-8 is replaced, since a strict dump would throw.
    if (sink_) sink_(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace Platform
