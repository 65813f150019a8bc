// Figures of one match, taken frame by frame for the headless report: how
// steady the game camera stayed, how far its rig trailed the player's leader,
// how fast the player's crowd grew and how long the last two crowds went
// without a death. Reads the match only; nothing here changes the game.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Math.h"
#include "platform/ecs/EcsWorld.h"
#include "platform/scene/Engine.h"

namespace App {

// What one frame shows, `time` counted from the start of the match.
struct MeterSample {
    double time = 0;
    bool hasCamera = false;
    Platform::Vec3 cameraForward{0, 0, 1};  // unit length
    bool hasPlayer = false;                 // the player's crowd is on the field
    Platform::Vec3 rig{0, 0, 0};            // the camera parent's world position
    Platform::Vec3 leader{0, 0, 0};         // the player's leader's
    int playerUnits = 0;
    int crowds = 0;           // crowds on the field, the player's included
    std::int64_t deaths = 0;  // units killed so far in the match
};

// Reads the sample of the frame just run; `matchTime` is the game time since the level started.
MeterSample SampleMatch(Platform::Engine& engine, Platform::EcsWorld& world, double matchTime);

class MatchMeter {
public:
    // Game seconds into the match at which the crowd's growth is read.
    static constexpr double kGrowthTime = 20;

    void Add(const MeterSample& sample);

    // {"yawRange", "pitchRange", "maxTurnPerSecond", "lagMedian", "lagP95", "lagMax", "frames"}:
    // degrees, degrees turned within any one second, world units; zeros before any frame.
    nlohmann::ordered_json Camera() const;
    // The player's units at kGrowthTime into the match (its last count if the match ended sooner).
    int UnitsAtGrowthTime() const { return unitsAtGrowth_; }
    // The longest stretch of game seconds with no death while exactly two crowds were left.
    double LongestQuietTwo() const;

private:
    struct Heading {
        double time;
        Platform::Vec3 forward;
    };

    // Camera
    bool hasYaw_ = false;
    double lastYaw_ = 0, yaw_ = 0, yawMin_ = 0, yawMax_ = 0;  // unwrapped, degrees
    double pitchMin_ = 0, pitchMax_ = 0;
    double maxTurn_ = 0;
    std::deque<Heading> recent_;  // the last second of headings
    std::vector<float> lags_;

    // Growth
    bool growthRead_ = false;
    int unitsAtGrowth_ = 0;

    // Stand-off
    bool quiet_ = false;  // two crowds left and counting
    double quietSince_ = 0;
    std::int64_t deaths_ = 0;
    double longestQuiet_ = 0;
};

}  // namespace App
