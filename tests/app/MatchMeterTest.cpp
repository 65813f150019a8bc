#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/MatchMeter.h"

namespace {

using App::MatchMeter;
using App::MeterSample;
using Platform::Vec3;

constexpr double kDt = 1.0 / 60;
constexpr double kPi = 3.14159265358979323846;

Vec3 Forward(double yawDegrees, double pitchDegrees) {
    const double yaw = yawDegrees * kPi / 180, pitch = pitchDegrees * kPi / 180;
    return Vec3(static_cast<float>(std::cos(pitch) * std::sin(yaw)), static_cast<float>(std::sin(pitch)),
                static_cast<float>(std::cos(pitch) * std::cos(yaw)));
}

MeterSample Frame(double time) {
    MeterSample s;
    s.time = time;
    s.hasCamera = true;
    s.hasPlayer = true;
    s.cameraForward = Forward(0, -40);
    s.crowds = 5;
    return s;
}

}  // namespace

TEST(MatchMeter, CameraFiguresOfAKnownTurnAndLag) {
    // Four seconds turning at 30 degrees a second through due south (yaw 170 to 290),
    // pitch going from -40 to -50 degrees, the rig trailing the leader by t / 4 units
    // sideways and a little below it.
    MatchMeter meter;
    const int frames = 241;
    for (int i = 0; i < frames; ++i) {
        const double t = i * kDt;
        MeterSample s = Frame(t);
        s.cameraForward = Forward(170 + 30 * t, -40 - 2.5 * t);
        s.leader = Vec3(static_cast<float>(t / 4), 0, 3);
        s.rig = Vec3(0, 2, 3);
        meter.Add(s);
    }
    const auto c = meter.Camera();
    EXPECT_NEAR(c["yawRange"].get<double>(), 120, 0.01);
    EXPECT_NEAR(c["pitchRange"].get<double>(), 10, 0.01);
    // 30 degrees of heading looking 40 degrees down is a turn of 22.6 degrees of the view.
    EXPECT_NEAR(c["maxTurnPerSecond"].get<double>(), 22.6, 0.05);
    EXPECT_NEAR(c["lagMedian"].get<double>(), 0.5, 0.01);
    EXPECT_NEAR(c["lagP95"].get<double>(), 0.95, 0.01);
    EXPECT_NEAR(c["lagMax"].get<double>(), 1.0, 1e-4);
    EXPECT_EQ(c["frames"], frames);
}

TEST(MatchMeter, ASwingWithinOneSecondCountsNotTheSlowDriftAroundIt) {
    // A steady view that snaps 90 degrees in a quarter second, then stays: the turn is
    // 90 however long the match; the frames without a crowd to follow are left out.
    MatchMeter meter;
    for (int i = 0; i < 600; ++i) {
        const double t = i * kDt;
        MeterSample s = Frame(t);
        const double yaw = t < 4 ? 0 : t < 4.25 ? (t - 4) * 360 : 90;
        s.cameraForward = Forward(yaw, 0);
        if (t > 8) {
            s.hasPlayer = false;
            s.cameraForward = Forward(-90, 0);  // a view nobody follows any more
        }
        meter.Add(s);
    }
    const auto c = meter.Camera();
    EXPECT_NEAR(c["maxTurnPerSecond"].get<double>(), 90, 0.01);
    EXPECT_NEAR(c["yawRange"].get<double>(), 90, 0.01);
    EXPECT_EQ(c["lagMax"].get<double>(), 0);
}

TEST(MatchMeter, NoFramesGiveZeros) {
    const auto c = MatchMeter{}.Camera();
    for (const char* key : {"yawRange", "pitchRange", "maxTurnPerSecond", "lagMedian", "lagP95", "lagMax"})
        EXPECT_EQ(c[key].get<double>(), 0) << key;
    EXPECT_EQ(MatchMeter{}.UnitsAtGrowthTime(), 0);
    EXPECT_EQ(MatchMeter{}.LongestQuietTwo(), 0);
}

TEST(MatchMeter, UnitsAtTwentySeconds) {
    struct Case {
        const char* what;
        double crowdGoneAt;  // the player's crowd leaves the field then
        double matchEndsAt;
        int units;
    };
    const Case cases[] = {
        {"growing past 20 s", 1e9, 60, 20},
        {"eliminated at 12 s", 12, 60, 0},
        {"won at 15 s", 1e9, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatchMeter meter;
        for (int i = 0; i * kDt <= c.matchEndsAt + 1e-9; ++i) {
            MeterSample s = Frame(i * kDt);
            s.playerUnits = static_cast<int>(s.time + 1e-6);  // one more unit every second
            s.hasPlayer = s.time < c.crowdGoneAt;
            meter.Add(s);
        }
        EXPECT_EQ(meter.UnitsAtGrowthTime(), c.units);
    }
}

TEST(MatchMeter, LongestQuietStretchBetweenTheLastTwoCrowds) {
    // Three crowds until 10 s (a death at 5 s, before any stand-off), two from then on;
    // deaths at 30 s and 95 s, the last crowd gone at 110 s: the quiet stretches are 20,
    // 65 and 15 s.
    MatchMeter meter;
    std::int64_t deaths = 0;
    for (int i = 0; i * kDt <= 120; ++i) {
        MeterSample s = Frame(i * kDt);
        s.crowds = s.time < 10 - 1e-9 ? 3 : s.time < 110 - 1e-9 ? 2 : 1;
        if (std::abs(s.time - 30) < kDt / 2 || std::abs(s.time - 95) < kDt / 2) ++deaths;
        if (std::abs(s.time - 5) < kDt / 2) ++deaths;
        s.deaths = deaths;
        meter.Add(s);
    }
    EXPECT_NEAR(meter.LongestQuietTwo(), 65, 2 * kDt);
}
