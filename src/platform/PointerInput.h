// Pointer input (one finger or the mouse), sampled once per engine frame. A
// tap that starts and ends between two frames still reaches the game.
//
// Use: a front end hands the engine one IPointerSource
// (EngineServices::pointer); the engine samples it once per frame (Engine.h,
// step 1) into engine.pointer, which the game reads. ScriptedPointer replays a
// script (headless runs and tests), ManualPointer is set by a test. Not here:
// the window's or the page's events (window/GlfwWindow.h, web/BrowserPointer.h)
// and taps (ui/Picking.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace Platform {

struct PointerState {
    bool downThisFrame = false;  // a press began since the previous sample
    bool held = false;           // pressed at the sample time
    Vec2 position{0, 0};         // pixels, origin bottom-left, y upwards
};

class IPointerSource {
public:
    virtual ~IPointerSource();
    // Called once per engine frame with the game time (seconds) at the start of
    // that frame; times never decrease.
    virtual PointerState Sample(double time) = 0;
};

// A pointer driven by a fixed script, for headless runs and tests. Each step
// holds the pointer at a position from its time on (down) or releases it (up);
// between two held steps the position moves linearly with time.
class ScriptedPointer : public IPointerSource {
public:
    struct Step {
        double time = 0;      // seconds of game time
        Vec2 position{0, 0};  // pixels; for a release, where the pointer is reported while up
        bool down = false;
    };

    // Throws std::invalid_argument when step times decrease.
    explicit ScriptedPointer(std::vector<Step> steps);

    // "t:x,y;t:x,y;t:up;...": each "t:x,y" holds the pointer at (x, y) from time t,
    // "t:up" releases it, and a "t:x,y" after an "up" starts a new press. Times must
    // not decrease and lie from 0 to 1e7 seconds; x and y lie within 1e6 pixels of
    // the origin. A line end separates steps as ';' does; blank lines, a ';' at the
    // end of a line and whitespace around parts are ignored (so CRLF text reads
    // as it looks); empty text is a pointer that is never pressed. Returns nothing,
    // with the step and the reason in *error when given, for any other text.
    static std::optional<ScriptedPointer> Parse(std::string_view text, std::string* error);

    PointerState Sample(double time) override;
    const std::vector<Step>& Steps() const { return steps_; }

private:
    std::vector<Step> steps_;
    std::size_t consumed_ = 0;  // steps at or before the latest sample time
};

// A pointer whose state a test sets directly. Like a device, it reports
// downThisFrame on one sample only.
class ManualPointer : public IPointerSource {
public:
    void Press(Vec2 position);
    void MoveTo(Vec2 position) { state.position = position; }
    void Release() { state.held = false; }

    PointerState Sample(double time) override;
    double LastSampleTime() const { return lastSampleTime_; }

    PointerState state;

private:
    double lastSampleTime_ = 0;
};

}  // namespace Platform
