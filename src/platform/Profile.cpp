/*
 * Zones live in one vector whose indexes are the ids Add takes; EndFrame folds the open frame into
 * the totals, so a zone's time counts only once it runs.
 */
#include "platform/Profile.h"

#include <algorithm>

namespace Platform {

// Clearing frameUs also drops time added since the last EndFrame.
void Profiler::Reset() {
    for (ProfileZone& z : zones_) {
        z.calls = 0;
        z.totalUs = z.maxUs = z.frameUs = 0;
    }
    frames_ = 0;
    frameTotalUs_ = frameMaxUs_ = 0;
}

int Profiler::Zone(ProfileGroup group, std::string_view name) {
    for (std::size_t i = 0; i < zones_.size(); ++i)
        if (zones_[i].group == group && zones_[i].name == name) return static_cast<int>(i);
    zones_.push_back(ProfileZone{.name = std::string(name), .group = group});
    return static_cast<int>(zones_.size() - 1);
}

void Profiler::EndFrame(Clock::duration frame) {
    for (ProfileZone& z : zones_) {
        z.totalUs += z.frameUs;
        // Two laps of 30 and 50 in one frame compare as 80.
        z.maxUs = std::max(z.maxUs, z.frameUs);
        z.frameUs = 0;
    }
    const double us = std::chrono::duration<double, std::micro>(frame).count();
    ++frames_;
    frameTotalUs_ += us;
    frameMaxUs_ = std::max(frameMaxUs_, us);
}

}  // namespace Platform
