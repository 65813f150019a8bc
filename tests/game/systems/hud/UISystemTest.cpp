/*
 * Checks what a run of the systems does to the crowd labels, the five places on the board and the
 * kill counter. Each test builds its own world, adds crowds or events, runs it and reads texts and
 * positions back from the scene. Labels are checked in screen pixels, board rows in the board's
 * local space.
 */
#include <gtest/gtest.h>

#include "game/systems/hud/HudWorld.h"
#include "platform/scene/Projection.h"
#include "support/Near.h"

using namespace HudTest;
using TestSupport::Near;

namespace {

// Row m of the board, as laid out in the board's own space.
Vec3 Row(int m) { return Vec3(300, -120 - 70 * m, 0); }

}  // namespace

TEST(UISystem, LabelsShowNameAndCountInTheCrowdsColour) {
    HudWorld h;
    Crowd c = h.AddCrowd("Brutus", 12);
    h.Run();
    EXPECT_EQ(h.Text(c.label), "Brutus 12");
    EXPECT_EQ(h.Text(c.row), "Brutus 12");
    const auto& label = *h.engine.scene.Get(h.engine.scene.FirstInSubtree<Platform::TextLabel>(c.label)).text();
    EXPECT_EQ(label.color, (Platform::Color{0.25f, 0.5f, 0.75f, 1}));
    h.SetUnits(c, 3);
    h.Run();
    EXPECT_EQ(h.Text(c.label), "Brutus 3");  // rebuilt every frame
}

TEST(UISystem, TheLabelComesDownTowardsTheCrowdAsItGrowsThenStops) {
    struct Case {
        int units;
        float pixelsAbove;
    };
    // Up to 17 units the offset is 110 - 3.5 × units: 17 gives 110 - 59.5 = 50.5. At 18 the same
    // line would give 47, but 23 is expected from there on, so 17 and 18 pin both sides of the
    // jump.
    const Case cases[] = {{0, 110}, {1, 106.5f}, {17, 50.5f}, {18, 23}, {250, 23}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.units);
        HudWorld h;
        Crowd c = h.AddCrowd("A", k.units, Vec3(1, 0.5f, 4));
        h.Run();
        const Vec3 screen = Platform::WorldToScreenPoint(h.engine.scene, Platform::CameraRef{h.camera}, h.engine.screen,
                                                         Vec3(1, 0.5f, 4));
        EXPECT_TRUE(Near(h.engine.scene.WorldPosition(c.label), screen + Vec3(0, k.pixelsAbove, 0), 1e-3f));
    }
}

TEST(UISystem, TheBoardRanksTheFiveLargestCrowdsStably) {
    HudWorld h;
    Crowd a = h.AddCrowd("A", 12);
    Crowd b = h.AddCrowd("B", 5);
    Crowd c = h.AddCrowd("C", 12);
    h.Run();
    // Equal counts keep the order the crowds were visited in.
    EXPECT_EQ(h.engine.scene.LocalPosition(a.row), Row(0));
    EXPECT_EQ(h.engine.scene.LocalPosition(c.row), Row(1));
    // Written out rather than through Row, so the spacing is also checked against plain numbers:
    // -120 - 70 × 2 = -260.
    EXPECT_EQ(h.engine.scene.LocalPosition(b.row), Vec3(300, -260, 0));
}

TEST(UISystem, CrowdsBeyondTheFifthLeaveTheBoardUntilTheyClimbBack) {
    HudWorld h;
    std::vector<Crowd> crowds;
    // Counts run from 10 for A down to 4 for G, so F and G start off the board.
    for (int i = 0; i < 7; ++i) crowds.push_back(h.AddCrowd(std::string(1, static_cast<char>('A' + i)), 10 - i));
    h.Run();
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(h.Shown(crowds[i].row), i < 5);
        if (i < 5) {
            EXPECT_EQ(h.engine.scene.LocalPosition(crowds[i].row), Row(i));
        }
    }
    h.SetUnits(crowds[6], 7);  // G passes E (6) and draws with D, who was visited first
    h.Run();
    EXPECT_TRUE(h.Shown(crowds[6].row));
    EXPECT_EQ(h.engine.scene.LocalPosition(crowds[3].row), Row(3));
    EXPECT_EQ(h.engine.scene.LocalPosition(crowds[6].row), Row(4));
    EXPECT_FALSE(h.Shown(crowds[4].row));
}

// Counts of 4 and 5 end as "5", not 9: the label shows a single event's count and does not add
// them up.
TEST(UISystem, EveryKillOfTheFrameIsShownAndConsumed) {
    HudWorld h;
    Entity first = h.world.NewEntity();
    h.world.Get<Ecs::PlayerKillEvent>(first).count = 4;
    Entity second = h.world.NewEntity();
    h.world.Get<Ecs::PlayerKillEvent>(second).count = 5;
    h.Run();
    EXPECT_EQ(h.Text(h.killLabel), "5");  // the last visited
    EXPECT_FALSE(first.IsAlive());
    EXPECT_FALSE(second.IsAlive());
}
