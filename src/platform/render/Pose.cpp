#include "platform/render/Pose.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace Platform::Render {

namespace {

constexpr float kPi = 3.14159265358979f;

constexpr float kHopSeconds = 0.3f;
constexpr float kHopHeight = 0.055f;  // world units at the model's scale
constexpr float kLungeSeconds = 0.28f;
constexpr float kLungeDegrees = 32.0f;
constexpr float kLungeReach = 0.035f;
constexpr float kRecoilDegrees = 14.0f;
constexpr float kRecoilLift = 0.02f;
constexpr float kFallSeconds = 0.35f;
constexpr float kSinkStart = 1.0f;  // the body lies still before it sinks
constexpr float kSinkSeconds = 0.5f;
constexpr float kSinkDepth = 0.12f;
const Vec3 kHeel{-0.04f, 0, 0};  // a falling body turns over its heels, not through the ground

Mat4 About(Vec3 pivot, float degrees, Vec3 axis) {
    Mat4 m = glm::translate(Mat4(1.0f), pivot);
    m = glm::rotate(m, glm::radians(degrees), axis);
    return glm::translate(m, -pivot);
}

}  // namespace

float StateLength(const std::string& state) {
    if (state == "Jump") return kHopSeconds;
    if (state == "Attack") return kLungeSeconds;
    if (state == "Death") return kSinkStart + kSinkSeconds;
    return 0;
}

Mat4 AnimationPose(const Animator& animator, Strike strike) {
    const float t = std::max(animator.stateTime, 0.0f);
    if (animator.state == "Jump" && t < kHopSeconds) {
        const float s = std::sin(kPi * t / kHopSeconds);
        // A little stretch on the way up reads as a jump, not a float.
        return glm::scale(glm::translate(Mat4(1.0f), Vec3(0, kHopHeight * s, 0)), Vec3(1 - 0.06f * s, 1 + 0.1f * s, 1));
    }
    if (animator.state == "Attack" && t < kLungeSeconds && strike == Strike::Shot) {
        const float s = std::sin(kPi * t / kLungeSeconds);
        return glm::translate(Mat4(1.0f), Vec3(-0.5f * kLungeReach * s, kRecoilLift * s, 0)) *
               About(kHeel, kRecoilDegrees * s, Vec3(0, 0, 1));
    }
    if (animator.state == "Attack" && t < kLungeSeconds) {
        const float s = std::sin(kPi * t / kLungeSeconds);
        // Leaning towards +x: a turn about z by a negative angle tips the top forward.
        return glm::translate(Mat4(1.0f), Vec3(kLungeReach * s, 0, 0)) *
               About(Vec3(0), -kLungeDegrees * s, Vec3(0, 0, 1));
    }
    if (animator.state == "Death") {
        const float f = std::min(t / kFallSeconds, 1.0f);
        const float fall = 90.0f * (1 - (1 - f) * (1 - f));  // fast, then settling
        const float sink = kSinkDepth * std::clamp((t - kSinkStart) / kSinkSeconds, 0.0f, 1.0f);
        return glm::translate(Mat4(1.0f), Vec3(0, -sink, 0)) * About(kHeel, fall, Vec3(0, 0, 1));
    }
    return Mat4(1.0f);
}

}  // namespace Platform::Render
