/*
 * Drives timed boosts on small crowds and checks when each begins, how many frames it lasts and
 * what is left behind when it ends. A test attaches an event to the leader's entity by assigning
 * through Get, steps the world one 1/64 s frame at a time, then reads the crowd's record, its
 * units' marks and the telemetry counters. Frame counts are compared exactly, which works because
 * sums of 1/64 carry no rounding error. The shield and double-damage checks share templates, while
 * speed boosts and sword dashes share BoostedEvent and are told apart by isSwordBoost.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "game/systems/powerups/BoostWorld.h"

namespace BoostTest {
namespace {

using Ecs::BoostedEvent;

// Child indices under a unit's object. They must follow the order in which BoostWorld::AddUnit
// creates the marks, since Marks looks them up by position and not by name.
constexpr std::size_t kSpeedMark = 0, kShieldMark = 1, kDamageMark = 2;

// An empty list satisfies either value, so a check through this helper proves something only while
// the crowd has units.
bool All(const std::vector<bool>& v, bool value) {
    return std::all_of(v.begin(), v.end(), [&](bool b) { return b == value; });
}

// A speed pick-up of 1 s (64 frames) arriving in each state of the crowd's speed.
// A fresh boost spends its first frame starting; an already raised crowd counts
// down at once and keeps the speed it has.
TEST(SpeedBoost, PickUpInEachSpeedState) {
    enum class Before { Normal, SpeedBoost, ArmedDash, RunningDash };
    struct Case {
        const char* name;
        Before before;
        float speedDuring;
        // Counted from the second pick-up. A timer of 1 reaches exactly 0 after 64 decrements and
        // ends on the 65th, when it drops below; a fresh start adds one frame that is not counted,
        // giving 66.
        int framesToEnd;
    } cases[] = {
        {"at normal speed", Before::Normal, kBoostedSpeed, 66},
        {"renewed 40 frames into a speed boost, the timer restarts", Before::SpeedBoost, kBoostedSpeed, 65},
        {"while a dash is armed", Before::ArmedDash, kBoostedSpeed, 66},
        {"while a dash runs, its fast speed is kept", Before::RunningDash, kSwordBoostedSpeed, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoostWorld w;
        // The crowd stands at the origin heading along x, so a rival at 0.9 is right on its
        // look-ahead point and sets the dash off. At 5 the rival is out of reach and the dash
        // stays armed.
        const bool rivalAhead = c.before == Before::RunningDash;
        Crowd crowd = w.AddCrowd({.direction = Vec3(1, 0, 0)});
        w.AddCrowd({.playerId = 2, .at = rivalAhead ? Vec3(0.9f, 0, 0) : Vec3(5, 0, 0)});
        switch (c.before) {
            case Before::Normal: break;
            case Before::SpeedBoost:
                w.world.Get<BoostedEvent>(crowd.entity) = {.timer = 1, .isSwordBoost = false};
                // The first of the 40 frames starts the boost and 39 count down, leaving 25/64 s.
                // Without a restart the boost would end 26 frames after the pick-up instead of 65.
                for (int i = 0; i < 40; ++i) w.Run();
                break;
            case Before::ArmedDash:
            case Before::RunningDash:
                w.world.Get<BoostedEvent>(crowd.entity) = {.timer = 2, .isSwordBoost = true};
                for (int i = 0; i < 5; ++i) w.Run();
                // Confirms that the dash is in the state the case is named after; otherwise the
                // frame counts below would describe a different situation.
                ASSERT_EQ(w.Record(crowd).isBoosted, rivalAhead);
                break;
        }

        // Replaces the whole event, so a dash's event becomes a plain speed boost. In the
        // running-dash case the speed of 9 is then expected until this timer ends, well beyond the
        // 22 frames for which a dash alone stays fast.
        w.world.Get<BoostedEvent>(crowd.entity) = {.timer = 1, .isSwordBoost = false};
        int frames = 0;
        // The cap of 200 keeps a boost that does not end from hanging the test; the frame count
        // then fails the comparison below.
        while (w.world.Has<BoostedEvent>(crowd.entity) && frames < 200) {
            w.Run();
            ++frames;
            // The frame that removes the event also restores speed and marks, so the checks for a
            // running boost must not see it.
            if (!w.world.Has<BoostedEvent>(crowd.entity)) break;
            ASSERT_FLOAT_EQ(w.Record(crowd).speed, c.speedDuring) << "frame " << frames;
            ASSERT_TRUE(All(w.Marks(crowd, kSpeedMark), true)) << "frame " << frames;
        }
        EXPECT_EQ(frames, c.framesToEnd);
        EXPECT_FLOAT_EQ(w.Record(crowd).speed, kSpeed);
        EXPECT_FALSE(w.Record(crowd).isBoosted);
        EXPECT_TRUE(All(w.Marks(crowd, kSpeedMark), false));
    }
}

// The second pick-up arrives after the first run has already raised the crowd, so it renews the
// timer without adding to the counters. RunUntilGone returns -1 on a timeout, hence the check for
// a positive result before the totals are read.
TEST(SpeedBoost, CountsOneBoostPerStart) {
    BoostWorld w;
    Crowd crowd = w.AddCrowd({});
    w.world.Get<BoostedEvent>(crowd.entity) = {.timer = 1, .isSwordBoost = false};
    w.Run();
    w.world.Get<BoostedEvent>(crowd.entity) = {.timer = 1, .isSwordBoost = false};  // a renewal is no new start
    ASSERT_GT(w.RunUntilGone<BoostedEvent>(crowd), 0);
    EXPECT_EQ(w.engine.telemetry.Get("boosts"), 1);
    EXPECT_EQ(w.engine.telemetry.Get("boost.speed"), 1);
}

// Shield and double damage follow the same steps; each is checked on its own
// event, marker and mark.
template <class Event, class State>
void CheckRenewalReachesRecruits(std::size_t mark) {
    BoostWorld w;
    Crowd crowd = w.AddCrowd({});
    w.world.Get<Event>(crowd.entity) = {.timer = 1, .boosted = false};
    w.Run();
    for (const auto& u : crowd.units) EXPECT_TRUE(w.world.Has<State>(u.entity));

    const Entity recruit = w.AddUnit(crowd);
    // Thirty frames stay well inside the one-second timer, so the recruit lacks the state because
    // the boost was not applied again, and not because it had run out.
    for (int i = 0; i < 30; ++i) w.Run();
    EXPECT_FALSE(w.world.Has<State>(recruit)) << "a running boost is applied only when (re)started";

    // Setting boosted back to false is what makes the next run treat the event as a new pick-up
    // and go through the listed units again, the recruit included.
    w.world.Get<Event>(crowd.entity) = {.timer = 1, .boosted = false};
    // The run that applies the boost also counts down, unlike the first frame of a speed boost. It
    // is the first of the 65 frames, which leaves 64 for RunUntilGone.
    w.Run();
    EXPECT_TRUE(w.world.Has<State>(recruit));
    EXPECT_TRUE(All(w.Marks(crowd, mark), true));
    // A full second again from the renewal: 64 frames reach 0, the 65th goes below.
    EXPECT_EQ(w.RunUntilGone<Event>(crowd), 64);
    for (const auto& u : crowd.units) EXPECT_FALSE(w.world.Has<State>(u.entity));
    EXPECT_TRUE(All(w.Marks(crowd, mark), false));
}

// Both kinds run the same template lines, so the trace is what tells which of them failed.
TEST(UnitMarkBoosts, RenewalMidwayReachesUnitsThatLackedIt) {
    {
        SCOPED_TRACE("shield");
        CheckRenewalReachesRecruits<Ecs::ShieldEvent, Ecs::ShieldState>(kShieldMark);
    }
    {
        SCOPED_TRACE("double damage");
        CheckRenewalReachesRecruits<Ecs::DamageEvent, Ecs::DoubleDamageState>(kDamageMark);
    }
}

// One unit has died and left the list (its entity lives on through its death);
// another's entity is gone while its handle is still listed.
template <class Event, class State>
void CheckDeathDuringBoost(std::size_t mark) {
    BoostWorld w;
    Crowd crowd = w.AddCrowd({.units = 3});
    w.world.Get<Event>(crowd.entity) = {.timer = 0.5f, .boosted = false};
    w.Run();
    // A reference to the live list, so the erase below changes the crowd itself. The dying unit's
    // handle is copied first because erasing shifts the remaining entries down.
    auto& listed = w.Record(crowd).entities;
    const Entity dying = listed[0];
    listed.erase(listed.begin());
    // The list now holds a dead handle followed by the third unit. The end of the boost has to
    // step over the dead one and still reach the unit behind it, which the last two checks
    // confirm.
    w.world.Destroy(crowd.units[1].entity);

    ASSERT_GT(w.RunUntilGone<Event>(crowd), 0);
    EXPECT_TRUE(w.world.Has<State>(dying)) << "the end of the boost touches only listed units";
    // The unlisted unit keeps its mark as well as its state, because the end of the boost works
    // from the crowd's list.
    EXPECT_TRUE(w.engine.scene.ActiveSelf(w.engine.scene.Child(crowd.units[0].object, mark)));
    EXPECT_FALSE(w.world.Has<State>(crowd.units[2].entity));
    EXPECT_FALSE(w.engine.scene.ActiveSelf(w.engine.scene.Child(crowd.units[2].object, mark)));
}

TEST(UnitMarkBoosts, UnitDyingDuringTheBoost) {
    {
        SCOPED_TRACE("shield");
        CheckDeathDuringBoost<Ecs::ShieldEvent, Ecs::ShieldState>(kShieldMark);
    }
    {
        SCOPED_TRACE("double damage");
        CheckDeathDuringBoost<Ecs::DamageEvent, Ecs::DoubleDamageState>(kDamageMark);
    }
}

// Where another leader must stand for an armed dash to start. The look-ahead
// point is 0.9 along the normalised heading; a rival must be strictly within 0.5 of it.
TEST(SwordDash, LookAhead) {
    // The misses are placed so that a wrong look-ahead point would turn them into hits. Heading
    // (3, 0, 0) gives the point 0.9: a rival at 1.35 is 0.45 away and counts, while one at 2.7
    // would be hit only if the heading were not normalised. A heading of 0.00001 that was
    // normalised would put the point 0.3 from the rival at 0.6.
    struct Case {
        const char* name;
        Vec3 direction;
        Vec3 rival;
        int rivalId;
        int unitType;
        bool starts;
    } cases[] = {
        {"standing crowd, rival on its leader's spot", Vec3(0), Vec3(0.45f, 0, 0), 2, Ecs::kSword, true},
        {"standing crowd looks nowhere ahead", Vec3(0), Vec3(0.6f, 0, 0), 2, Ecs::kSword, false},
        {"a heading of 0.00001 counts as standing", Vec3(0.00001f, 0, 0), Vec3(0.6f, 0, 0), 2, Ecs::kSword, false},
        {"heading is normalised", Vec3(3, 0, 0), Vec3(1.35f, 0, 0), 2, Ecs::kSword, true},
        {"a long heading does not reach further", Vec3(3, 0, 0), Vec3(2.7f, 0, 0), 2, Ecs::kSword, false},
        {"exactly 0.5 away is a miss", Vec3(0), Vec3(0, 0, 0.5f), 2, Ecs::kSword, false},
        {"a crowd behind is no target", Vec3(1, 0, 0), Vec3(-0.45f, 0, 0), 2, Ecs::kSword, false},
        {"an ally with the same id is no target", Vec3(1, 0, 0), Vec3(0.9f, 0, 0), 1, Ecs::kSword, false},
        {"an archer crowd's dash stays idle", Vec3(1, 0, 0), Vec3(0.9f, 0, 0), 2, Ecs::kArcher, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoostWorld w;
        // The crowd keeps the default id 1 and stands at the origin, so a rivalId of 1 makes the
        // second crowd an ally.
        Crowd crowd = w.AddCrowd({.unitType = c.unitType, .direction = c.direction});
        w.AddCrowd({.playerId = c.rivalId, .at = c.rival});
        w.world.Get<BoostedEvent>(crowd.entity) = {.timer = 2, .isSwordBoost = true};
        w.Run();
        EXPECT_EQ(w.Record(crowd).isBoosted, c.starts);
        EXPECT_FLOAT_EQ(w.Record(crowd).speed, c.starts ? kSwordBoostedSpeed : kSpeed);
        // A started dash lasts 2 s, or 128 frames; 300 leaves ample room and also shows that an
        // armed one is still waiting much later.
        for (int i = 0; i < 300; ++i) w.Run();
        EXPECT_EQ(w.world.Has<BoostedEvent>(crowd.entity), !c.starts) << "a started dash is over by now";
        // An armed dash waits without a time limit, whoever holds it.
        if (!c.starts) {
            ASSERT_TRUE(w.world.Has<BoostedEvent>(crowd.entity));
            EXPECT_FLOAT_EQ(w.world.Get<BoostedEvent>(crowd.entity).timer, 2);
        }
        // The counter moves when a dash starts and not when it is armed, so an idle dash leaves it
        // at 0.
        EXPECT_EQ(w.engine.telemetry.Get("boost.sword"), c.starts ? 1 : 0);
    }
}

// Two clocks run side by side here: a short one for the high speed and the event's own for the
// marks and isBoosted. After the short one ends the crowd is back at normal speed while still
// marked as boosted.
TEST(SwordDash, FastFor033SecondsMarksForTheEventTime) {
    BoostWorld w;
    Crowd crowd = w.AddCrowd({.direction = Vec3(1, 0, 0)});
    w.AddCrowd({.playerId = 2, .at = Vec3(0.9f, 0, 0)});
    w.world.Get<BoostedEvent>(crowd.entity) = {.timer = 2, .isSwordBoost = true};
    w.Run();
    ASSERT_TRUE(w.Record(crowd).isBoosted);
    // 0.33 s is 21.1 frames: 21 decrements leave it above 0, the 22nd ends it.
    for (int i = 0; i < 21; ++i) w.Run();
    EXPECT_FLOAT_EQ(w.Record(crowd).speed, kSwordBoostedSpeed);
    w.Run();
    EXPECT_FLOAT_EQ(w.Record(crowd).speed, kSpeed);
    // The event's 2 s (128 frames) count from the start of the dash.
    for (int i = 22; i < 127; ++i) w.Run();
    EXPECT_TRUE(w.world.Has<BoostedEvent>(crowd.entity));
    EXPECT_TRUE(All(w.Marks(crowd, kSpeedMark), true));
    w.Run();
    EXPECT_FALSE(w.world.Has<BoostedEvent>(crowd.entity));
    EXPECT_FALSE(w.Record(crowd).isBoosted);
    EXPECT_TRUE(All(w.Marks(crowd, kSpeedMark), false));
}

}  // namespace
}  // namespace BoostTest
