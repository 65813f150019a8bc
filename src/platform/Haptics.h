// Short vibrations the game asks for on taps and outcomes. Devices map each
// pattern to their own feedback; the desktop has none and only records.
//
// Use: give the engine one IHaptics (EngineServices::haptics); the game plays a
// pattern through engine.haptics() on a tap or an outcome. RecordingHaptics
// keeps what was played, for tests and headless runs, and may pass it on to a
// device. Not here: the device itself (web/VibrationHaptics.h in the browser).
#pragma once

#include <vector>

namespace Platform {

enum class HapticPattern { Selection, Success, Failure, MediumImpact, Vibrate };

// The lower-camel name used in logs and by the web bridge ("mediumImpact").
const char* HapticPatternName(HapticPattern pattern);

class IHaptics {
public:
    virtual ~IHaptics();
    virtual void Play(HapticPattern pattern) = 0;
};

// Keeps every pattern in the order played, optionally passing each on to a real
// device, so tests and headless runs can check what the player would have felt.
class RecordingHaptics : public IHaptics {
public:
    explicit RecordingHaptics(IHaptics* forward = nullptr) : forward_(forward) {}

    void Play(HapticPattern pattern) override;
    const std::vector<HapticPattern>& Played() const { return played_; }
    void Clear() { played_.clear(); }

private:
    IHaptics* forward_ = nullptr;  // not owned
    std::vector<HapticPattern> played_;
};

}  // namespace Platform
