/*
 * Spots a new number by comparing the label with the text it last put there, then counts towards
 * it from the number last shown.
 */
#include "platform/ui/CountUp.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/scene/Engine.h"

namespace Platform {

void CountUp::Update() {
    SceneObject& o = engine().scene.Get(object());
    if (!o.text()) return;
    std::string& text = o.text()->text;
    if (text != written_) {
        long long target = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), target);
        written_ = text;
        counting_ = ec == std::errc{} && end == text.data() + text.size();
        if (!counting_) return;
        from_ = shown_;
        to_ = target;
        elapsed_ = 0;
    }
    if (!counting_) return;
    elapsed_ += engine().time.deltaTime;
    const float k = seconds > 0 ? std::clamp(elapsed_ / seconds, 0.0f, 1.0f) : 1.0f;
    // Fast at first, slow at the end: halfway through a count from 0 to 100, k = 0.5 gives 1 -
    // 0.25 = 0.75, so 75 is shown.
    const float eased = 1 - (1 - k) * (1 - k);
    shown_ = from_ + std::llround(static_cast<double>(to_ - from_) * eased);
    written_ = std::to_string(shown_);
    text = written_;
}

}  // namespace Platform
