/*
 * Checks the extra damage a large sword crowd deals to other crowds close to it. The first and
 * last tests run the sweep system alone and read the damage events it queues. The middle one adds
 * the damage, death and kill count systems behind it, so that those events are used up within the
 * same run and their effect on health, kills and animation can be seen. A crowd is swept as a
 * whole, so the expected number of events is its unit count or zero.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/systems/combat/CombatWorld.h"
#include "game/systems/combat/DealDamageSystem.h"
#include "game/systems/combat/DeathSystem.h"
#include "game/systems/combat/PlayerKillCountSystem.h"
#include "game/systems/combat/SwordAdditionalDamageSystem.h"

using namespace Platform;
using namespace Ecs;
using namespace CombatTest;

namespace {

// Damage events queued this run against the units of `crowd`.
int SweptUnits(CombatWorld& w, const Crowd& crowd) {
    // Each event names one target, so the comparison adds 1 for the matching unit and 0 for the
    // others. Events against other crowds add nothing.
    int hits = 0;
    for (const DealDamageEvent& event : w.Records<DealDamageEvent>())
        for (const Unit& unit : crowd.units) hits += event.entityToAttack == unit.entity;
    return hits;
}

}  // namespace

// Each row gives two crowds and says which of them sweeps the other. Both directions are checked,
// so a row also fails if the wrong side strikes.
TEST(SwordAdditionalDamageSystem, OnlyALargeSwordCrowdSweepsAndOnlyOtherCrowdsWithinItsReach) {
    struct Case {
        const char* name;
        CrowdDesc a, b;
        bool aSweepsB, bSweepsA;
    };
    // The rows sit on either side of a limit: 12 against 13 swords for sweeping, and 0.8 against
    // 0.9 for the reach of 50. Reach grows with the size of the crowd, which is why 60 swords
    // cover a distance of 0.5 that 20 do not.
    const Case cases[] = {
        {"12 swords do not sweep",
         {.units = 12, .unitType = kSword, .playerId = 1},
         {.units = 3, .unitType = kArcher, .playerId = 2, .at = Vec3(0.1f, 0, 0)},
         false,
         false},
        {"13 swords sweep",
         {.units = 13, .unitType = kSword, .playerId = 1},
         {.units = 3, .unitType = kArcher, .playerId = 2, .at = Vec3(0.1f, 0, 0)},
         true,
         false},
        {"archers never sweep",
         {.units = 60, .unitType = kArcher, .playerId = 1},
         {.units = 3, .unitType = kSword, .playerId = 2, .at = Vec3(0.1f, 0, 0)},
         false,
         false},
        {"wizards never sweep",
         {.units = 60, .unitType = kWizard, .playerId = 1},
         {.units = 3, .unitType = kSword, .playerId = 2, .at = Vec3(0.1f, 0, 0)},
         false,
         false},
        {"50 swords reach 0.8",
         {.units = 50, .unitType = kSword, .playerId = 1},
         {.units = 3, .unitType = kWizard, .playerId = 2, .at = Vec3(0.8f, 0, 0)},
         true,
         false},
        {"50 swords do not reach 0.9",
         {.units = 50, .unitType = kSword, .playerId = 1},
         {.units = 3, .unitType = kWizard, .playerId = 2, .at = Vec3(0, 0, 0.9f)},
         false,
         false},
        // 0.6 across the ground but 0.92 in space.
        {"height counts",
         {.units = 50, .unitType = kSword, .playerId = 1},
         {.units = 3, .unitType = kWizard, .playerId = 2, .at = Vec3(0.6f, 0.7f, 0)},
         false,
         false},
        {"of 20 and 60 swords only the larger reaches",
         {.units = 20, .unitType = kSword, .playerId = 1},
         {.units = 60, .unitType = kSword, .playerId = 2, .at = Vec3(0.5f, 0, 0)},
         false,
         true},
        {"one id never sweeps itself",
         {.units = 60, .unitType = kSword, .playerId = 1},
         {.units = 60, .unitType = kSword, .playerId = 1, .at = Vec3(0.1f, 0, 0)},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatWorld w;
        w.Add<SwordAdditionalDamageSystem>();
        const Crowd a = w.AddCrowd(c.a);
        const Crowd b = w.AddCrowd(c.b);

        w.Run();

        // One sweep strikes every unit of the crowd once, whatever the number of swords.
        EXPECT_EQ(SweptUnits(w, b), c.aSweepsB ? c.b.units : 0);
        EXPECT_EQ(SweptUnits(w, a), c.bSweepsA ? c.a.units : 0);
    }
}

// The order of the systems matters: sweep, damage, death, then kill count. Each uses what the one
// before it left, so a hit, its death and its kill are settled in one run.
TEST(SwordAdditionalDamageSystem, ASweptUnitLosesOneHealthAFrameWhateverTheBoostsAndFallsToTheSwordCrowd) {
    CombatWorld w;
    w.Add<SwordAdditionalDamageSystem>();
    w.Add<DealDamageSystem>();
    w.Add<DeathSystem>();
    w.Add<PlayerKillCountSystem>();
    const Crowd swords = w.AddCrowd({.units = 13, .unitType = kSword, .playerId = 0, .player = true});
    // Double damage would kill archers of health 2 in the first run if the sweep respected it.
    for (const Unit& unit : swords.units) w.world.Get<DoubleDamageState>(unit.entity);
    const Crowd archers =
        w.AddCrowd({.units = 3, .unitType = kArcher, .playerId = 4, .at = Vec3(0.1f, 0, 0.1f), .health = 2});
    // The shield goes to one archer of the three, which must still lose health at the same rate as
    // its neighbours.
    w.world.Get<ShieldState>(archers.units[1].entity);
    // The kill count needs a record to add to, so one is put on an entity of its own.
    w.world.Get<PlayerKillsComponent>(w.world.NewEntity());

    w.Run();

    // Health goes from 2 to 1, and no damage event is left over that could strike again in the
    // next run.
    for (const Unit& unit : archers.units) EXPECT_EQ(w.Health(unit), 1);
    EXPECT_TRUE(w.All<DealDamageEvent>().empty());

    w.Run();

    for (const Unit& unit : archers.units) EXPECT_FALSE(w.world.IsAlive(unit.entity));
    // The second run takes the last point of health from all three archers, giving three kills.
    EXPECT_EQ(w.Records<PlayerKillsComponent>()[0].count, 3);
    EXPECT_EQ(w.world.Get<UnitsChangedEvent>(archers.entity).playerId, 0);
    // Struck from close by: the sweep's dead fall after 1 / 9 + 0.1 seconds.
    w.Wait(0.2f);
    EXPECT_EQ(w.Animator(archers.units[0]).playCount, 0u) << "not yet";
    // The delay is about 0.211 s. The waits reach 0.2 s and then 0.23 s, one on each side of it.
    // The entities are already dead, but their animators remain to play the fall.
    w.Wait(0.03f);
    EXPECT_EQ(w.Animator(archers.units[0]).state, "Death");
}

// Thirteen swords against two wizards give two events, not 26: the crowd strikes as one.
TEST(SwordAdditionalDamageSystem, EachSweptUnitGetsItsOwnDamageEventInListOrder) {
    CombatWorld w;
    w.Add<SwordAdditionalDamageSystem>();
    const Crowd swords = w.AddCrowd({.units = 13, .unitType = kSword, .playerId = 3});
    const Crowd wizards = w.AddCrowd({.units = 2, .unitType = kWizard, .playerId = 5, .at = Vec3(0.2f, 0, 0)});

    w.Run();

    const auto events = w.Records<DealDamageEvent>();
    // Stops here on a wrong count, since the loop indexes the wizards by event number.
    ASSERT_EQ(events.size(), 2u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].damage, 1);
        // The event's entityId holds the sweeping crowd's player id, and parentEntity the crowd
        // itself rather than one of its swords.
        EXPECT_EQ(events[i].entityId, 3);
        // The range is 1 although the crowds are 0.2 apart: it is not the measured distance.
        EXPECT_EQ(events[i].range, 1.0f);
        EXPECT_EQ(events[i].entityToAttack, wizards.units[i].entity);
        EXPECT_EQ(events[i].parentEntity, swords.entity);
        EXPECT_FALSE(events[i].isNeutralAttack);
    }
}
