// Haptics through the browser's vibration call. Phones' browsers offer only
// a plain motor, so each pattern is told apart by its rhythm; where the
// browser has no vibration the call does nothing.
//
// Use: the browser's front end makes one over Browser::Vibrate and hands it to
// the engine as its haptics; tests give it a function that records. Not here:
// the desktop, which has no motor (RecordingHaptics in Haptics.h).
#pragma once

#include <functional>
#include <vector>

#include "platform/Haptics.h"

namespace Platform {

// Milliseconds of vibration and pause, alternating and starting and ending
// with vibration; empty for a value outside the enum.
std::vector<int> VibrationPattern(HapticPattern pattern);

class VibrationHaptics : public IHaptics {
public:
    using Vibrate = std::function<void(const std::vector<int>& pattern)>;

    explicit VibrationHaptics(Vibrate vibrate) : vibrate_(std::move(vibrate)) {}

    void Play(HapticPattern pattern) override;

private:
    Vibrate vibrate_;
};

}  // namespace Platform
