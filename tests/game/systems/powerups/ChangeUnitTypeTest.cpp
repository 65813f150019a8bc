/*
 * Checks what happens when a crowd takes a change-type pick-up in a fully built level. The crowd
 * is replaced rather than edited: one frame destroys the old leader and its units, and the next
 * turns the new leader into an entity. Each test therefore settles the level, notes what it needs
 * from the old crowd, requests the change, steps the frames and looks the crowd up again by its
 * id. Handles from before the change are good for showing that the old crowd is gone, not for
 * reading the new one.
 */
#include <string>

#include <gtest/gtest.h>

#include "game/systems/powerups/BoostWorld.h"

namespace BoostTest {
namespace {

using namespace Ecs;

// They differ from BoostWorld's set, where the normal speed is 2, so kSpeed must not be used for
// crowds of this level.
constexpr float kTemplateSpeed = 3, kTemplateBoostedSpeed = 5;  // the set-up scene's leaders

TEST(ChangeUnitType, PlayerSwordsBecomeArchersOfTheSameCrowd) {
    ChangeWorld w(6, 9);
    // Stored before the first frames run, so that the player's name is available when the crowd is
    // set up and again when it is replaced.
    w.scene.settings.SetString("NickName", "Zed");
    w.Settle();
    Platform::EcsWorld& world = w.scene.World();
    const Entity old = w.CrowdWithId(0);
    ASSERT_FALSE(old.IsNull());
    // Colour, object and unit handles are copied out now, because the old entity and its record
    // are gone after the change.
    const Color colour = w.Record(old).playerColor;
    const ObjectRef oldLeader = w.Record(old).transform.object;
    const std::vector<ObjectRef> oldUnits = w.scene.UnitsOf(oldLeader);
    const std::size_t rows = w.scene.engine.scene.ChildCount(w.scene.boardParent);
    const std::size_t crowds = w.scene.Crowds().size();
    const int idCounter = w.scene.SetupRecord().playerId;

    w.TakeChangeType(old, kArcher);
    // Carries out the change alone: the old crowd disappears, and the new leader is not converted
    // until the next frame.
    w.Frame();
    EXPECT_FALSE(world.IsAlive(old));
    EXPECT_TRUE(w.CrowdWithId(0).IsNull()) << "between the change and the conversion the crowd has no entity";
    EXPECT_FALSE(w.scene.engine.scene.Exists(oldLeader));
    for (ObjectRef u : oldUnits) EXPECT_FALSE(w.scene.engine.scene.Exists(u)) << "no death animation is left behind";
    EXPECT_EQ(w.scene.engine.scene.ChildCount(w.scene.boardParent), rows - 1) << "the row waits for the new leader";
    EXPECT_EQ(w.scene.engine.telemetry.Get("typeChanges"), 1);

    w.Frame();
    const Entity now = w.CrowdWithId(0);
    ASSERT_FALSE(now.IsNull());
    EXPECT_TRUE(world.Has<PlayerTag>(now));
    const UnitParentComponent& crowd = w.Record(now);
    EXPECT_EQ(crowd.playerName, "Zed");
    EXPECT_EQ(crowd.playerColor, colour);
    EXPECT_EQ(crowd.unitType, kArcher);
    EXPECT_EQ(crowd.unitsCount, 9);
    ASSERT_EQ(crowd.entities.size(), 9u);
    for (Entity u : crowd.entities) EXPECT_EQ(world.Get<UnitComponent>(u).unitType, kArcher);
    EXPECT_EQ(w.scene.engine.scene.ChildCount(w.scene.boardParent), rows);
    EXPECT_EQ(world.Get<TextComponent>(now).playerId, 0);
    EXPECT_EQ(w.scene.Crowds().size(), crowds);
    // Converting the new leader moves the counter on by one, yet the crowd keeps id 0 and does not
    // take a fresh one.
    EXPECT_EQ(w.scene.SetupRecord().playerId, idCounter + 1);

    // The old units vanished: nobody died, killed or won a unit.
    for (const char* kind : {"DeathEvent", "PlayerKillEvent", "UnitAddedEvent", "ChangedTypeEvent"}) {
        SCOPED_TRACE(kind);
        // Searches the record names of all entities by substring, so a name with a namespace or
        // other text around it is still found.
        std::size_t found = 0;
        for (Entity e : world.Entities())
            for (const std::string& name : world.RecordNames(e)) found += name.find(kind) != std::string::npos;
        EXPECT_EQ(found, 0u);
    }
}

// Pick-ups that change nothing, next to one that does, so the case would fail
// if the checks simply found no crowd to change.
TEST(ChangeUnitType, WhenTheCrowdKeepsItsType) {
    struct Case {
        const char* name;
        int level;
        bool player;
        bool ownType;
        bool changes;
    } cases[] = {
        {"the player takes its own type", 6, true, true, false}, {"a rival takes its own type", 6, false, true, false},
        {"a rival in a newbie level", 0, false, false, false},   {"the player in a newbie level", 0, true, false, true},
        {"a rival in a later level", 6, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeWorld w(c.level, 3);
        w.Settle();
        // Id 0 is the player's crowd and 1 is a rival's.
        const Entity crowd = w.CrowdWithId(c.player ? 0 : 1);
        ASSERT_FALSE(crowd.IsNull());
        const int type = w.Record(crowd).unitType;
        // Unit types run from 0 to 2, so adding one modulo 3 gives a valid type that differs from
        // the current one.
        w.TakeChangeType(crowd, c.ownType ? type : (type + 1) % 3);
        w.Frame();
        // A change destroys the old entity, so whether it is still alive tells if the change took
        // place.
        EXPECT_EQ(w.scene.World().IsAlive(crowd), !c.changes);
        EXPECT_EQ(w.scene.engine.telemetry.Get("typeChanges"), c.changes ? 1 : 0);
        // The remaining checks read the old crowd's record, which exists only if the crowd was
        // kept. They also require the refused request to be removed, so it cannot come up again
        // later.
        if (c.changes) continue;
        EXPECT_FALSE(w.scene.World().Has<ChangeUnitTypeEvent>(crowd));
        EXPECT_EQ(w.Record(crowd).unitType, type);
    }
}

// Boosts running on the player's sword crowd when it turns into archers. Each
// timer is set one frame above the value wanted at the change, since the boost
// systems count it down earlier in that run.
TEST(ChangeUnitType, RunningBoostsCarriedOver) {
    struct Case {
        const char* name;
        float shield, doubleDamage, speed;  // seconds left at the change; < 0 none
        bool swordDash;
    } cases[] = {
        {"4.2 s of shield and 1.5 s of double damage", 4.2f, 1.5f, -1, false},
        {"a running sword dash is left behind", -1, -1, -1, true},
        {"a speed boost with 2 s left", -1, -1, 2, false},
    };
    // Values such as 4.2 have no exact binary form, so the timers are compared loosely. A frame is
    // about 0.0156 s, so being one frame off would still be caught.
    constexpr float kTolerance = 1e-4f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeWorld w(6, 4);
        w.Settle();
        Platform::EcsWorld& world = w.scene.World();
        const Entity old = w.CrowdWithId(0);
        ASSERT_FALSE(old.IsNull());
        // Marked as already applied, like a boost in progress. For 4.2 s the old crowd's last
        // countdown brings the timer from 4.2156 to 4.2 just before the change, and the new
        // crowd's first brings it to about 4.1844.
        if (c.shield >= 0) world.Get<ShieldEvent>(old) = {.timer = c.shield + kFrame, .boosted = true};
        if (c.doubleDamage >= 0) world.Get<DamageEvent>(old) = {.timer = c.doubleDamage + kFrame, .boosted = true};
        if (c.speed >= 0 || c.swordDash) {
            world.Get<BoostedEvent>(old) = {.timer = c.swordDash ? 2 : c.speed + kFrame, .isSwordBoost = c.swordDash};
            // The started state is written by hand, with time left on the short dash clock and the
            // raised speed set, so the change meets a boost that is really under way.
            w.Record(old).isBoosted = true;
            w.Record(old).boostTimer = 0.2f;
            w.Record(old).speed = c.swordDash ? 9.0f : kTemplateBoostedSpeed;
        }
        w.TakeChangeType(old, kArcher);
        w.Frame();
        // The second frame converts the new leader, and the boost systems then run on it in the
        // same frame.
        w.Frame();

        const Entity now = w.CrowdWithId(0);
        ASSERT_FALSE(now.IsNull());
        const UnitParentComponent& crowd = w.Record(now);
        ASSERT_EQ(crowd.entities.size(), 4u);
        const Platform::Scene& scene = w.scene.engine.scene;
        auto marksShown = [&](std::size_t mark) {
            int shown = 0;
            for (ObjectRef u : w.scene.UnitsOf(crowd.transform.object)) shown += scene.ActiveSelf(scene.Child(u, mark));
            return shown;
        };
        // The state type cannot be deduced from an argument, so callers have to name it through
        // operator().
        auto unitsWith = [&]<class State>() {
            int n = 0;
            for (Entity u : crowd.entities) n += world.Has<State>(u);
            return n;
        };

        // The new crowd's shield and double damage have run once in the run that initialised it.
        ASSERT_EQ(world.Has<ShieldEvent>(now), c.shield >= 0);
        if (c.shield >= 0) {
            EXPECT_NEAR(world.Get<ShieldEvent>(now).timer, c.shield - kFrame, kTolerance);
        }
        // The new units start without any state, so all four having it shows that the boost was
        // applied afresh and that more than its timer was carried over.
        EXPECT_EQ(unitsWith.operator()<ShieldState>(), c.shield >= 0 ? 4 : 0);
        EXPECT_EQ(marksShown(1), c.shield >= 0 ? 4 : 0);

        ASSERT_EQ(world.Has<DamageEvent>(now), c.doubleDamage >= 0);
        if (c.doubleDamage >= 0) {
            EXPECT_NEAR(world.Get<DamageEvent>(now).timer, c.doubleDamage - kFrame, kTolerance);
        }
        EXPECT_EQ(unitsWith.operator()<DoubleDamageState>(), c.doubleDamage >= 0 ? 4 : 0);
        EXPECT_EQ(marksShown(2), c.doubleDamage >= 0 ? 4 : 0);

        // A carried speed boost starts again on the new crowd, which does not count its first frame.
        ASSERT_EQ(world.Has<BoostedEvent>(now), c.speed >= 0);
        if (c.speed >= 0) {
            EXPECT_FALSE(world.Get<BoostedEvent>(now).isSwordBoost);
            EXPECT_NEAR(world.Get<BoostedEvent>(now).timer, c.speed, kTolerance);
        }
        // A dash left behind must not leave its speed of 9 on the new crowd, so that case expects
        // the template's 3, as the one without any speed boost does.
        EXPECT_FLOAT_EQ(crowd.speed, c.speed >= 0 ? kTemplateBoostedSpeed : kTemplateSpeed);
        EXPECT_EQ(marksShown(0), c.speed >= 0 ? 4 : 0);
    }
}

}  // namespace
}  // namespace BoostTest
