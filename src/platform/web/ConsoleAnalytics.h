// Analytics events of the browser build: each one a JSON object on one line
// of the browser's console, where a developer or a test can read them.
//
// Use: the browser's front end makes one with a sink that writes a console line
// (web/Browser.h: ConsoleWrite) and hands it to the engine as its analytics.
// Not here: sending events anywhere beyond the console.
#pragma once

#include <functional>
#include <string>

#include "platform/Analytics.h"

namespace Platform {

class ConsoleAnalytics : public IAnalytics {
public:
    using Sink = std::function<void(const std::string& line)>;

    explicit ConsoleAnalytics(Sink sink) : sink_(std::move(sink)) {}

    void GameStarted(const std::string& levelText) override;
    void GameFinished(bool levelComplete, double score, const std::string& levelText) override;

private:
    void EmitLatest();

    Sink sink_;
    RecordingAnalytics recorded_;  // builds each event as the desktop's sinks do
};

}  // namespace Platform
