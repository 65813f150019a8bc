/*
 * Checks what a win or a loss does to the stored coins and level, the screens, the haptics, the
 * analytics and the level object. Tests put the settings they need in place, raise the ending
 * events, run the world once and compare. Kills are paid out for both endings, but the stored
 * level moves on only after a win. Where the level object matters, Frame(0) has to follow the run
 * before the test looks for it.
 */
#include <gtest/gtest.h>

#include "game/systems/hud/HudWorld.h"
#include "platform/AnalyticsEvent.h"

using namespace HudTest;
using Platform::HapticPattern;

namespace {

struct Finished {
    bool complete;
    double score;
    std::string level;
};

// Keeps the order in which the events were recorded, so a test can tell the win's report from the
// loss's by index.
std::vector<Finished> FinishedEvents(const Platform::RecordingAnalytics& analytics) {
    std::vector<Finished> out;
    for (const auto& e : analytics.Events())
        if (e.name == "game_finished") out.push_back({e.fields["levelComplete"], e.fields["score"], e.fields["level"]});
    return out;
}

}  // namespace

TEST(WinLoseSystem, AWinPaysTheKillsMovesTheLevelOnAndStopsThePlayer) {
    HudWorld h;
    Crowd player = h.AddCrowd("You", 9, Vec3(0), true);
    h.settings.SetInt("Coins", 40);
    h.settings.SetInt("CurrentLevel", 4);
    h.settings.SetInt("Vibration", 0);  // the ending is felt whatever the setting says
    h.SetKills(7);
    h.RaiseWin();
    h.Run();

    EXPECT_EQ(h.settings.GetInt("Coins", 0), 47);
    EXPECT_EQ(h.settings.GetInt("CurrentLevel", 0), 5);
    EXPECT_FALSE(h.Shown(h.hud));
    EXPECT_FALSE(h.Shown(h.lose));
    EXPECT_TRUE(h.Shown(h.win));
    // All four counters show the 7 kills, the coin ones too: they give what this level earned, not
    // the new total of 40 + 7 = 47.
    for (ObjectRef counter : {h.winKilled, h.winCoins, h.loseKilled, h.loseCoins}) EXPECT_EQ(h.Text(counter), "7");
    EXPECT_EQ(h.haptics.Played(), std::vector<HapticPattern>{HapticPattern::MediumImpact});
    auto events = FinishedEvents(h.analytics);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].complete);
    EXPECT_EQ(events[0].score, 7.0);
    EXPECT_EQ(events[0].level, "4");  // the level played, before the increment

    // The crowd was added heading along +x, so a zero direction shows that the win stopped it.
    EXPECT_EQ(h.world.Get<Ecs::UnitParentComponent>(player.entity).direction, Vec3(0));
    EXPECT_TRUE(h.world.Has<Ecs::PlayerCantMoveEvent>(player.entity));
    EXPECT_TRUE(h.world.GetFilter(Platform::RecordMask::Of<Ecs::WinEvent>(), {}).Empty());

    h.engine.Frame(0);  // the carried level object goes at the end of the frame
    EXPECT_FALSE(h.Exists(h.levelObject));
}

// No kills are set, so the payout is 12 + 0 = 12, and the counters still change from "-" to "0".
TEST(WinLoseSystem, ALossPaysTheKillsAndOffersTheSameLevelAgain) {
    HudWorld h;
    h.settings.SetInt("Coins", 12);
    h.settings.SetInt("CurrentLevel", 2);
    h.RaiseLose();
    h.Run();

    EXPECT_EQ(h.settings.GetInt("Coins", 0), 12);
    EXPECT_EQ(h.settings.GetInt("CurrentLevel", 0), 2);
    EXPECT_TRUE(h.Shown(h.lose));
    EXPECT_FALSE(h.Shown(h.win));
    EXPECT_FALSE(h.Shown(h.hud));
    for (ObjectRef counter : {h.winKilled, h.winCoins, h.loseKilled, h.loseCoins}) EXPECT_EQ(h.Text(counter), "0");
    EXPECT_EQ(h.haptics.Played(), std::vector<HapticPattern>{HapticPattern::Failure});
    auto events = FinishedEvents(h.analytics);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].complete);
    EXPECT_EQ(events[0].score, 0.0);
    EXPECT_EQ(events[0].level, "2");
    h.engine.Frame(0);
    EXPECT_FALSE(h.Exists(h.levelObject));
}

TEST(WinLoseSystem, WinAndLossInOneFrameLeaveTheLoseScreenUp) {
    HudWorld h;  // the player's crowd is gone: nothing to stop
    h.settings.SetInt("Coins", 1);
    h.settings.SetInt("CurrentLevel", 3);
    h.SetKills(5);
    h.RaiseWin();
    h.RaiseLose();
    h.Run();

    EXPECT_EQ(h.settings.GetInt("Coins", 0), 11);        // paid twice
    EXPECT_EQ(h.settings.GetInt("CurrentLevel", 0), 4);  // moved on once
    EXPECT_TRUE(h.Shown(h.lose));
    EXPECT_FALSE(h.Shown(h.win));
    auto events = FinishedEvents(h.analytics);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].complete);
    EXPECT_FALSE(events[1].complete);
    EXPECT_EQ(events[1].level, "4");  // the loss reads the level the win has just stored
    EXPECT_EQ(h.haptics.Played(), (std::vector<HapticPattern>{HapticPattern::MediumImpact, HapticPattern::Failure}));
}

TEST(WinLoseSystem, StoredValuesAtTheLimitDoNotWrapRound) {
    HudWorld h;
    // Two below the maximum plus 7 kills would overflow by 5, and signed overflow is undefined in
    // C++, so the sum has to stop at the maximum. The level already starts there, where even one
    // step is too many.
    h.settings.SetInt("Coins", std::numeric_limits<int>::max() - 2);
    h.settings.SetInt("CurrentLevel", std::numeric_limits<int>::max());
    h.SetKills(7);
    h.RaiseWin();
    h.Run();
    EXPECT_EQ(h.settings.GetInt("Coins", 0), std::numeric_limits<int>::max());
    EXPECT_EQ(h.settings.GetInt("CurrentLevel", 0), std::numeric_limits<int>::max());
}

TEST(WinLoseSystem, WithoutALevelEntityNothingIsStoredForTheLevelAndNothingDestroyed) {
    HudWorld h;
    // Only the entity goes; its scene object stays, which the check after Frame(0) relies on.
    h.world.Destroy(h.level);
    h.RaiseWin();
    h.Run();
    // The -1 is the fallback passed in, so getting it back shows that no level was written.
    EXPECT_EQ(h.settings.GetInt("CurrentLevel", -1), -1);
    h.engine.Frame(0);
    EXPECT_TRUE(h.Exists(h.levelObject));
    EXPECT_TRUE(h.Shown(h.win));
}
