/*
 * Maps haptic patterns to their log names and keeps a list of those played, storing each pattern
 * before passing it to the forward device, if there is one.
 */
#include "platform/Haptics.h"

namespace Platform {

const char* HapticPatternName(HapticPattern pattern) {
    switch (pattern) {
        case HapticPattern::Selection: return "selection";
        case HapticPattern::Success: return "success";
        case HapticPattern::Failure: return "failure";
        case HapticPattern::MediumImpact: return "mediumImpact";
        case HapticPattern::Vibrate: return "vibrate";
    }
    return "unknown";  // a value cast from an int outside the enum
}

IHaptics::~IHaptics() = default;

void RecordingHaptics::Play(HapticPattern pattern) {
    played_.push_back(pattern);
    if (forward_) forward_->Play(pattern);
}

}  // namespace Platform
