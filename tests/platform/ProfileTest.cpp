#include <gtest/gtest.h>

#include <chrono>

#include "platform/Profile.h"

using namespace Platform;
using std::chrono::microseconds;

TEST(Profiler, FoldsEachFrameIntoMeanMostCallsAndShare) {
    Profiler p;
    const int a = p.Zone(ProfileGroup::Step, "updates");
    const int b = p.Zone(ProfileGroup::System, "updates");  // another group: another zone
    EXPECT_NE(a, b);
    EXPECT_EQ(p.Zone(ProfileGroup::Step, "updates"), a);

    // Frame 1: 100 µs of a in two calls, in a frame of 400 µs; frame 2: 300 µs of a, 200 of b, in 600.
    p.Add(a, microseconds(60));
    p.Add(a, microseconds(40));
    p.EndFrame(microseconds(400));
    p.Add(a, microseconds(300));
    p.Add(b, microseconds(200));
    p.EndFrame(microseconds(600));

    const ProfileZone& za = p.Zones()[static_cast<std::size_t>(a)];
    const ProfileZone& zb = p.Zones()[static_cast<std::size_t>(b)];
    EXPECT_EQ(p.Frames(), 2u);
    EXPECT_DOUBLE_EQ(p.FrameMeanUs(), 500);
    EXPECT_DOUBLE_EQ(p.FrameMaxUs(), 600);
    EXPECT_EQ(za.calls, 3u);
    EXPECT_DOUBLE_EQ(p.MeanUs(za), 200);
    EXPECT_DOUBLE_EQ(za.maxUs, 300);  // the most in one frame, not in one call
    EXPECT_DOUBLE_EQ(p.Share(za), 0.4);
    EXPECT_DOUBLE_EQ(p.MeanUs(zb), 100);
    EXPECT_DOUBLE_EQ(p.Share(zb), 0.2);

    p.Reset();
    EXPECT_EQ(p.Frames(), 0u);
    ASSERT_EQ(p.Zones().size(), 2u);  // the zones stay, in their order
    EXPECT_EQ(p.Zones()[0].name, "updates");
    EXPECT_EQ(p.Zones()[0].calls, 0u);
    EXPECT_DOUBLE_EQ(p.Zones()[0].maxUs, 0);
    EXPECT_DOUBLE_EQ(p.Share(p.Zones()[0]), 0);
}

TEST(Profiler, LapsOfAProfilerThatIsOffWriteNothing) {
    Profiler p;
    const int zone = p.Zone(ProfileGroup::Step, "clocks");
    {
        ProfileLaps laps(p);
        EXPECT_FALSE(laps.On());
        laps.Lap(zone);
        p.Enable(true);  // too late for this pass: it was decided at its start
        laps.Lap(zone);
        laps.EndFrame();
    }
    EXPECT_EQ(p.Frames(), 0u);
    EXPECT_EQ(p.Zones()[0].calls, 0u);

    ProfileLaps laps(p);
    laps.Lap(zone);
    laps.EndFrame();
    EXPECT_EQ(p.Frames(), 1u);
    EXPECT_EQ(p.Zones()[0].calls, 1u);
    EXPECT_LE(p.Zones()[0].totalUs, p.FrameMeanUs());
}
