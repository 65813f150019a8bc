#include "platform/PointerInput.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "platform/TextOut.h"

namespace Platform {
namespace {

std::string_view Trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Bounds that keep every time and position finite and exact enough once it is
// a float: game time as far as a headless run can go, pixels far beyond any screen.
constexpr double kMaxTime = 1e7;    // seconds
constexpr double kMaxPixels = 1e6;  // either way from the origin

// The whole of text as a finite number from min to max, or an explanation of why not.
std::optional<double> ParseNumber(std::string_view text, const char* what, double min, double max,
                                  std::string* reason) {
    text = Trim(text);
    // strtod rather than from_chars: the browser build's standard library has
    // no floating-point from_chars. The forms only strtod takes (a leading '+',
    // hexadecimal) are refused so that a script means the same on both.
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const double value = copy.empty() ? 0 : std::strtod(copy.c_str(), &end);
    const bool extraForm = !copy.empty() && (copy.front() == '+' || copy.find_first_of("xX") != std::string::npos);
    if (copy.empty() || extraForm || errno == ERANGE || end != copy.c_str() + copy.size()) {
        *reason = std::string(what) + " '" + std::string(text) + "' is not a number";
        return std::nullopt;
    }
    if (!std::isfinite(value)) {
        *reason = std::string(what) + " '" + std::string(text) + "' is not finite";
        return std::nullopt;
    }
    if (value < min || value > max) {
        reason->clear();
        TextOut(*reason) << what << " '" << text << "' is out of range (" << static_cast<long long>(min) << " to "
                         << static_cast<long long>(max) << ")";
        return std::nullopt;
    }
    return value == 0 ? 0.0 : value;  // no -0
}

bool IsPress(const std::vector<ScriptedPointer::Step>& steps, std::size_t i) {
    return steps[i].down && (i == 0 || !steps[i - 1].down);
}

}  // namespace

IPointerSource::~IPointerSource() = default;

ScriptedPointer::ScriptedPointer(std::vector<Step> steps) : steps_(std::move(steps)) {
    for (std::size_t i = 1; i < steps_.size(); ++i) {
        if (steps_[i].time < steps_[i - 1].time) {
            std::string message;
            TextOut(message) << "ScriptedPointer: step " << i + 1 << " at time " << steps_[i].time
                             << " comes before step " << i << " at time " << steps_[i - 1].time;
            throw std::invalid_argument(message);
        }
    }
}

std::optional<ScriptedPointer> ScriptedPointer::Parse(std::string_view text, std::string* error) {
    std::vector<Step> steps;
    std::size_t index = 0;
    std::string_view stepText;
    const auto fail = [&](const std::string& reason) {
        if (error) {
            error->clear();
            TextOut(*error) << "pointer script step " << index << " '" << stepText << "': " << reason;
        }
        return std::nullopt;
    };

    // Line by line, then step by step: a blank line, or a ';' that ends a line,
    // ends no step, so a file saved with a final line end or CRLF line ends
    // reads as it looks. Any other empty step is a mistake in the script.
    while (!text.empty()) {
        const std::size_t lineEnd = text.find_first_of("\r\n");
        std::string_view line = Trim(text.substr(0, lineEnd));
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
        if (line.empty()) continue;
        if (line.back() == ';') line.remove_suffix(1);

        while (true) {
            ++index;
            const std::size_t separator = line.find(';');
            stepText = Trim(line.substr(0, separator));
            std::string reason;

            if (stepText.empty()) return fail("empty step");
            const std::size_t colon = stepText.find(':');
            if (colon == std::string_view::npos) return fail("expected 't:x,y' or 't:up'");
            const std::optional<double> time = ParseNumber(stepText.substr(0, colon), "time", 0, kMaxTime, &reason);
            if (!time) return fail(reason);
            if (!steps.empty() && *time < steps.back().time) {
                std::string message;
                TextOut(message) << "time " << *time << " is before the previous step's " << steps.back().time;
                return fail(message);
            }

            const std::string_view where = Trim(stepText.substr(colon + 1));
            if (where == "up") {
                if (steps.empty() || !steps.back().down) return fail("release without a press");
                steps.push_back({*time, steps.back().position, false});
            } else {
                const std::size_t comma = where.find(',');
                if (comma == std::string_view::npos) return fail("expected 'x,y' or 'up' after the time");
                const std::optional<double> x =
                    ParseNumber(where.substr(0, comma), "x", -kMaxPixels, kMaxPixels, &reason);
                if (!x) return fail(reason);
                const std::optional<double> y =
                    ParseNumber(where.substr(comma + 1), "y", -kMaxPixels, kMaxPixels, &reason);
                if (!y) return fail(reason);
                steps.push_back({*time, Vec2(static_cast<float>(*x), static_cast<float>(*y)), true});
            }

            if (separator == std::string_view::npos) break;
            line.remove_prefix(separator + 1);
        }
    }
    return ScriptedPointer(std::move(steps));
}

PointerState ScriptedPointer::Sample(double time) {
    PointerState state;

    // Every press passed since the last sample counts, even if it was released
    // again before this one: a quick tap must not be lost to a slow frame.
    std::optional<std::size_t> press;
    for (; consumed_ < steps_.size() && steps_[consumed_].time <= time; ++consumed_)
        if (IsPress(steps_, consumed_)) press = consumed_;

    // Only a sample time earlier than the latest one needs the walk back.
    std::size_t current = consumed_;
    while (current > 0 && steps_[current - 1].time > time) --current;
    if (current == 0) return state;
    const Step& step = steps_[current - 1];

    state.held = step.down;
    state.downThisFrame = press.has_value();
    state.position = step.position;
    if (press && !state.held) {
        state.position = steps_[*press].position;  // where the tap landed
    } else if (step.down && current < steps_.size() && steps_[current].down) {
        const Step& next = steps_[current];
        const float t = static_cast<float>((time - step.time) / (next.time - step.time));
        state.position = step.position + (next.position - step.position) * t;
    }
    return state;
}

void ManualPointer::Press(Vec2 position) {
    // An unsampled earlier press still counts.
    state.downThisFrame = state.downThisFrame || !state.held;
    state.held = true;
    state.position = position;
}

PointerState ManualPointer::Sample(double time) {
    lastSampleTime_ = time;
    const PointerState sampled = state;
    state.downThisFrame = false;
    return sampled;
}

}  // namespace Platform
