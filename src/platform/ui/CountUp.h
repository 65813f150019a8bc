// Counts its object's text label up to the number written into it: when
// anything else sets the label to a whole number, the label shows the count
// running from what it showed (0 the first time) to that number over
// `seconds`, easing out. Text that is not a number is left as it is.
//
// Use: author it on a label's object; whatever sets the label's text afterwards
// (a system writing a score) starts a count. Registered with the controls
// (Controls.h). Not here: what the number means or when it is written.
#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

namespace Platform {

class CountUp : public BehaviourOf<CountUp> {
public:
    float seconds = 1.0f;  // of game time, for the whole count

    void Update() override;

private:
    std::string written_;  // what this last put in the label
    long long from_ = 0, to_ = 0, shown_ = 0;
    float elapsed_ = 0;
    bool counting_ = false;
};

THRONG_REFLECT(CountUp, seconds)

}  // namespace Platform
