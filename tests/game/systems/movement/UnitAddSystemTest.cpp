/*
 * Runs UnitAddSystem on crowds with known ids and checks what a UnitAddedEvent brings about. Each
 * crowd whose `playerId` matches gains a unit of its own type and is marked with
 * UnitsChangedEvent, and the event's entity is gone after the run. The player's recruits also give
 * a haptic pulse and a PlusOne object; those of rivals do not. Crowds are created with `changed`
 * false, so a mark found afterwards comes from the run itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/systems/movement/CrowdWorld.h"
#include "game/behaviours/UnitController.h"
#include "game/systems/movement/UnitAddSystem.h"

using namespace Platform;
using namespace Ecs;
using namespace CrowdTest;

TEST(UnitAddSystem, EveryCrowdWithTheIdGainsAUnitOfItsTypeAsItsLastChild) {
    CrowdWorld w;
    w.Add<UnitAddSystem>();
    // While a unit-type change replaces a crowd, the old and the new leader share its id.
    const Crowd swords = w.AddCrowd({.units = 2, .unitType = kSword, .playerId = 1, .changed = false});
    const Crowd wizards = w.AddCrowd({.units = 1, .unitType = kWizard, .playerId = 1, .changed = false});
    const Crowd other = w.AddCrowd({.units = 1, .unitType = kArcher, .playerId = 2, .changed = false});
    const Entity recruit = w.Raise(UnitAddedEvent{.playerId = 1});

    w.Run();

    Scene& scene = w.engine.scene;
    // Refers to the crowds above instead of copying them; they outlive the loop.
    struct Expected {
        const Crowd& crowd;
        std::size_t units;
        const char* lastUnit;
    };
    for (const Expected& x : {Expected{swords, 3, "Unit0"}, Expected{wizards, 2, "Unit2"}}) {
        SCOPED_TRACE(x.lastUnit);
        const auto units = UnitsOf(scene, x.crowd.leader);
        ASSERT_EQ(units.size(), x.units);
        // New units are appended, so the recruit is the last child; the count was asserted first,
        // which makes `back()` valid.
        const ObjectRef unit = units.back();
        EXPECT_EQ(scene.Get(unit).name, x.lastUnit);
        // Where the template puts it; the layout of this run moves it onto the ring.
        EXPECT_TRUE(Near(scene.LocalPosition(unit), UnitTemplatePosition()));
        EXPECT_EQ(scene.LocalRotation(unit), UnitTemplateRotation());
        // The behaviour must point at the entity of the crowd it joined, which matters here as two
        // crowds share the id.
        EXPECT_EQ(w.engine.GetBehaviour<UnitController>(unit)->_parentEntity, x.crowd.entity);
        EXPECT_TRUE(w.world.Has<UnitsChangedEvent>(x.crowd.entity));
    }
    EXPECT_EQ(UnitsOf(scene, other.leader).size(), 1u);
    EXPECT_FALSE(w.world.Has<UnitsChangedEvent>(other.entity));
    EXPECT_FALSE(w.world.IsAlive(recruit));
    // One event counted twice, since it added a unit to each of the two matching crowds.
    EXPECT_EQ(w.engine.telemetry.Get("recruits"), 2);
    // Rivals' recruits are neither felt nor shown.
    EXPECT_TRUE(w.Felt().empty());
    EXPECT_TRUE(w.Roots("PlusOne").empty());
}

// The vibration setting chooses the pattern, not whether there is one: 0 gives Vibrate, while 1
// and 2 give Selection.
TEST(UnitAddSystem, OnlyThePlayersRecruitsAreFeltAndShown) {
    struct Case {
        const char* name;
        bool player;
        int vibration;
        std::vector<HapticPattern> felt;
    };
    const Case cases[] = {
        {"player, vibration on", true, 1, {HapticPattern::Selection}},
        {"player, vibration off", true, 0, {HapticPattern::Vibrate}},
        {"player, vibration above 1", true, 2, {HapticPattern::Selection}},
        {"rival", false, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrowdWorld w;
        w.Add<UnitAddSystem>();
        w.Setup().vibration = c.vibration;
        const Vec3 at(2, 0, -1);
        w.AddCrowd({.units = 2, .player = c.player, .playerId = 0, .changed = false, .at = at});
        w.Raise(UnitAddedEvent{.playerId = 0});

        w.Run();

        EXPECT_EQ(w.Felt(), c.felt);
        const auto shown = w.Roots("PlusOne");
        // An assert, because `shown[0]` is read below and needs exactly one object.
        ASSERT_EQ(shown.size(), c.player ? 1u : 0u);
        if (!c.player) continue;
        // Above the leader, upright whatever the template's or the leader's rotation.
        EXPECT_TRUE(Near(w.engine.scene.WorldPosition(shown[0]), at + Vec3(0, 0.5f, 0)));
        EXPECT_EQ(w.engine.scene.WorldRotation(shown[0]), IdentityRotation());
    }
}

TEST(UnitAddSystem, ARecruitWhoseCrowdIsGoneIsLost) {
    CrowdWorld w;
    w.Add<UnitAddSystem>();
    const Crowd crowd = w.AddCrowd({.units = 2, .playerId = 1, .changed = false});
    // No crowd has id 4, so the event finds no match but must still be used up, or it would be
    // handled again on later runs.
    const Entity recruit = w.Raise(UnitAddedEvent{.playerId = 4});
    // Taken before the run: an unchanged count afterwards rules out both a stray unit and a stray
    // PlusOne.
    const std::size_t objects = w.engine.scene.ObjectCount();

    w.Run();

    EXPECT_FALSE(w.world.IsAlive(recruit));
    EXPECT_EQ(w.engine.scene.ObjectCount(), objects);
    EXPECT_FALSE(w.world.Has<UnitsChangedEvent>(crowd.entity));
    EXPECT_EQ(w.engine.telemetry.Get("recruits"), 0);
}
