#include "platform/web/VibrationHaptics.h"

namespace Platform {

std::vector<int> VibrationPattern(HapticPattern pattern) {
    // Short enough never to outlast the moment they mark: a recruit can come
    // several times a second, so the selection tick is the shortest.
    switch (pattern) {
        case HapticPattern::Selection: return {8};
        case HapticPattern::MediumImpact: return {25};
        case HapticPattern::Success: return {15, 60, 30};
        case HapticPattern::Failure: return {40, 50, 40, 50, 40};
        case HapticPattern::Vibrate: return {150};
    }
    return {};
}

void VibrationHaptics::Play(HapticPattern pattern) {
    std::vector<int> rhythm = VibrationPattern(pattern);
    if (!rhythm.empty() && vibrate_) vibrate_(rhythm);
}

}  // namespace Platform
