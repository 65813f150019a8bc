#include "app/MatchMeter.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/MatchState.h"
#include "game/components/Records.h"

namespace App {

using namespace Platform;

namespace {

double Degrees(double radians) { return radians * 180.0 / 3.14159265358979323846; }

// The angle between two unit vectors, in degrees.
double AngleBetween(Vec3 a, Vec3 b) {
    const double cosine = std::clamp(static_cast<double>(glm::dot(a, b)), -1.0, 1.0);
    return Degrees(std::acos(cosine));
}

// The value below which `fraction` of the values lie (nearest rank); 0 for none.
double Quantile(std::vector<float> values, double fraction) {
    if (values.empty()) return 0;
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    const std::size_t at = std::clamp<std::size_t>(rank, 1, values.size()) - 1;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

}  // namespace

MeterSample SampleMatch(Engine& engine, EcsWorld& world, double matchTime) {
    Scene& scene = engine.scene;
    MeterSample s;
    s.time = matchTime;
    s.deaths = engine.telemetry.Get("deaths");
    s.crowds = static_cast<int>(FilterOf<Ecs::UnitParentComponent>(world).Count());
    Entity camera = FilterOf<Ecs::CameraComponent>(world).First();
    if (!camera.IsNull()) {
        const ObjectRef eye = world.Get<Ecs::CameraComponent>(camera).transform.object;
        if (scene.Exists(eye)) {
            s.hasCamera = true;
            s.cameraForward = glm::normalize(scene.WorldRotation(eye) * Vec3(0, 0, 1));
        }
    }
    Entity rig = FilterOf<Ecs::CameraParentComponent>(world).First();
    Entity player = FilterOf<Ecs::PlayerTag, Ecs::UnitParentComponent, Ecs::TransformComponent>(world).First();
    if (!rig.IsNull() && !player.IsNull()) {
        const ObjectRef rigObject = world.Get<Ecs::CameraParentComponent>(rig).transform.object;
        const ObjectRef leader = world.Get<Ecs::TransformComponent>(player).transform.object;
        if (scene.Exists(rigObject) && scene.Exists(leader)) {
            s.hasPlayer = true;
            s.rig = scene.WorldPosition(rigObject);
            s.leader = scene.WorldPosition(leader);
            s.playerUnits = world.Get<Ecs::UnitParentComponent>(player).unitsCount;
        }
    }
    return s;
}

void MatchMeter::Add(const MeterSample& s) {
    // The camera, while it has a crowd to follow; once the crowd is gone it keeps its last view.
    if (s.hasCamera && s.hasPlayer) {
        const Vec3 f = s.cameraForward;
        const double yaw = Degrees(std::atan2(f.x, f.z));
        const double pitch = Degrees(std::asin(std::clamp(static_cast<double>(f.y), -1.0, 1.0)));
        if (!hasYaw_) {
            hasYaw_ = true;
            yaw_ = yawMin_ = yawMax_ = yaw;
            pitchMin_ = pitchMax_ = pitch;
        } else {
            // Unwrapped, so that a view turning through due south is not read as a 360-degree swing.
            double step = std::fmod(yaw - lastYaw_, 360.0);
            if (step > 180) step -= 360;
            if (step < -180) step += 360;
            yaw_ += step;
            yawMin_ = std::min(yawMin_, yaw_);
            yawMax_ = std::max(yawMax_, yaw_);
            pitchMin_ = std::min(pitchMin_, pitch);
            pitchMax_ = std::max(pitchMax_, pitch);
        }
        lastYaw_ = yaw;
        while (!recent_.empty() && s.time - recent_.front().time > 1.0 + 1e-9) recent_.pop_front();
        for (const Heading& h : recent_) maxTurn_ = std::max(maxTurn_, AngleBetween(h.forward, f));
        recent_.push_back({s.time, f});

        const Vec3 d = s.leader - s.rig;
        lags_.push_back(std::hypot(d.x, d.z));
    }

    if (!growthRead_) {
        if (s.hasPlayer)
            unitsAtGrowth_ = s.playerUnits;
        else if (s.time > 0.5)
            unitsAtGrowth_ = 0;  // the crowd is gone (not yet built in the first frames)
        growthRead_ = s.time + 1e-9 >= kGrowthTime;
    }

    // A stretch starts when two crowds are left or a death happens with two left, and ends
    // at the next death or when the count changes.
    const bool death = s.deaths != deaths_;
    deaths_ = s.deaths;
    if (quiet_) {
        longestQuiet_ = std::max(longestQuiet_, s.time - quietSince_);
        if (s.crowds != 2)
            quiet_ = false;
        else if (death)
            quietSince_ = s.time;
    } else if (s.crowds == 2) {
        quiet_ = true;
        quietSince_ = s.time;
    }
}

double MatchMeter::LongestQuietTwo() const { return longestQuiet_; }

nlohmann::ordered_json MatchMeter::Camera() const {
    double lagMax = 0;
    for (float lag : lags_) lagMax = std::max(lagMax, static_cast<double>(lag));
    return {{"yawRange", yawMax_ - yawMin_},   {"pitchRange", pitchMax_ - pitchMin_},
            {"pitchMin", pitchMin_},           {"pitchMax", pitchMax_},
            {"maxTurnPerSecond", maxTurn_},    {"lagMedian", Quantile(lags_, 0.5)},
            {"lagP95", Quantile(lags_, 0.95)}, {"lagMax", lagMax},
            {"frames", lags_.size()}};
}

}  // namespace App
