/*
 * Builds each analytics event once, through Started or Finished, so the recording and the file
 * sink agree on names and fields. RecordingAnalytics stores the event and then calls its forward
 * sink; JsonLinesAnalytics turns it into JSON, adds the time and appends it as one line.
 */
#include "platform/Analytics.h"

#include <cstdio>
#include <ctime>

#include "platform/AnalyticsEvent.h"
#include "platform/Files.h"

namespace Platform {
namespace {

AnalyticsEvent Started(const std::string& levelText) { return {"game_started", {{"level", levelText}}}; }

AnalyticsEvent Finished(bool levelComplete, double score, const std::string& levelText) {
    return {"game_finished", {{"levelComplete", levelComplete}, {"score", score}, {"level", levelText}}};
}

}  // namespace

nlohmann::json ToJson(const AnalyticsEvent& event) {
    // Fields that are not a JSON object are replaced by an empty one, since setting a key on an
    // array or a number would throw.
    nlohmann::json out = event.fields.is_object() ? event.fields : nlohmann::json::object();
    out["event"] = event.name;
    return out;
}

std::string FormatUtcTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto sinceEpoch = time.time_since_epoch();
    // The cast rounds toward zero, so 1 ms before 1970 gives 0 s and -1 ms; the borrow makes that
    // -1 s and 999 ms, printed as 23:59:59.999.
    auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch);
    auto millis = duration_cast<milliseconds>(sinceEpoch - seconds).count();
    if (millis < 0) {  // before 1970 the remainder is negative; borrow a second
        millis += 1000;
        seconds -= std::chrono::seconds(1);
    }
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // strftime returns the length without the terminator, so the milliseconds start where the
    // terminator stood.
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis));
    return text;
}

IAnalytics::~IAnalytics() = default;

RecordingAnalytics::RecordingAnalytics(IAnalytics* forward) : forward_(forward) {}

// Defined here because destroying events_ needs the complete AnalyticsEvent, which the header only
// declares.
RecordingAnalytics::~RecordingAnalytics() = default;

void RecordingAnalytics::Clear() { events_.clear(); }

void RecordingAnalytics::GameStarted(const std::string& levelText) {
    events_.push_back(Started(levelText));
    if (forward_) forward_->GameStarted(levelText);
}

void RecordingAnalytics::GameFinished(bool levelComplete, double score, const std::string& levelText) {
    events_.push_back(Finished(levelComplete, score, levelText));
    if (forward_) forward_->GameFinished(levelComplete, score, levelText);
}

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path path, TextOut diagnostics, Clock clock)
    : path_(std::move(path)), diagnostics_(diagnostics), clock_(std::move(clock)) {
    // Calling an empty std::function would throw, so the default is filled in before the first
    // event.
    if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

void JsonLinesAnalytics::GameStarted(const std::string& levelText) { Append(Started(levelText)); }

void JsonLinesAnalytics::GameFinished(bool levelComplete, double score, const std::string& levelText) {
    Append(Finished(levelComplete, score, levelText));
}

void JsonLinesAnalytics::Append(const AnalyticsEvent& event) {
    nlohmann::json line = ToJson(event);
    line["time"] = FormatUtcTime(clock_());
    try {
        // With the replace handler, invalid UTF-8 in a level text becomes a replacement character
        // instead of making dump throw and losing the event.
        Files::AppendLine(path_, line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } catch (const std::exception& e) {
        if (!reportedFailure_)
            diagnostics_ << "analytics event lost (later failures not reported): " << e.what() << '\n';
        reportedFailure_ = true;
    }
}

}  // namespace Platform
