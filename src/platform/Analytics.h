// Gameplay analytics: the start and end of each level. Sinks must never throw
// or stop the game; losing an event is acceptable, losing a frame is not.
//
// Use: give the engine one sink (EngineServices::analytics); the game reports
// GameStarted and GameFinished once per level through engine.analytics().
// RecordingAnalytics keeps the events in order and may pass each on (read them
// with platform/AnalyticsEvent.h); JsonLinesAnalytics appends each to a file.
// Not here: which sink a run uses and where its file lives (the front ends).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/TextOut.h"

namespace Platform {

struct AnalyticsEvent;  // platform/AnalyticsEvent.h, for code that reads the events

class IAnalytics {
public:
    virtual ~IAnalytics();
    virtual void GameStarted(const std::string& levelText) = 0;
    virtual void GameFinished(bool levelComplete, double score, const std::string& levelText) = 0;
};

// Keeps every event in order, optionally passing each on.
class RecordingAnalytics : public IAnalytics {
public:
    explicit RecordingAnalytics(IAnalytics* forward = nullptr);
    ~RecordingAnalytics() override;

    void GameStarted(const std::string& levelText) override;
    void GameFinished(bool levelComplete, double score, const std::string& levelText) override;
    const std::vector<AnalyticsEvent>& Events() const { return events_; }
    void Clear();

private:
    IAnalytics* forward_ = nullptr;  // not owned
    std::vector<AnalyticsEvent> events_;
};

// Appends one JSON object per line, stamped with the wall-clock time in UTC.
// The desktop build writes StateHome()/"analytics.jsonl". The first failed append
// is reported on diagnostics; later ones are dropped silently.
class JsonLinesAnalytics : public IAnalytics {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit JsonLinesAnalytics(std::filesystem::path path, TextOut diagnostics = stderr,
                                Clock clock = {});  // empty: the system clock
    JsonLinesAnalytics(const JsonLinesAnalytics&) = delete;
    JsonLinesAnalytics& operator=(const JsonLinesAnalytics&) = delete;

    void GameStarted(const std::string& levelText) override;
    void GameFinished(bool levelComplete, double score, const std::string& levelText) override;

private:
    void Append(const AnalyticsEvent& event);

    std::filesystem::path path_;
    TextOut diagnostics_;
    Clock clock_;
    bool reportedFailure_ = false;
};

// "2024-05-01T12:34:56.789Z": ISO 8601, UTC, millisecond precision.
std::string FormatUtcTime(std::chrono::system_clock::time_point time);

}  // namespace Platform
