/*
 * Tests the path from a queued hit to a removed body. DealDamageSystem turns damage events into
 * lost health, death events and, for the player's crowd, kill events; DeathSystem takes the dead
 * unit out of its crowd, ends its entity and may draw a reward; PlayerKillCountSystem adds kills
 * to the running total. The tests add just the systems they need, in that order, and write events
 * straight onto entities to start midway. The last test covers the controller's own clean-up when
 * a unit's object is destroyed without a death.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/systems/combat/CombatWorld.h"
#include "game/behaviours/UnitController.h"
#include "game/systems/combat/DealDamageSystem.h"
#include "game/systems/combat/DeathSystem.h"
#include "game/systems/combat/PlayerKillCountSystem.h"

using namespace Platform;
using namespace Ecs;
using namespace CombatTest;

namespace {

// Compares entity handles in the leader's list, so the leader has to be alive when this is called,
// while the unit's own state does not matter.
bool Lists(CombatWorld& w, const Crowd& crowd, const Unit& unit) {
    const auto& entities = w.world.Get<UnitParentComponent>(crowd.entity).entities;
    return std::find(entities.begin(), entities.end(), unit.entity) != entities.end();
}

}  // namespace

TEST(DealDamageSystem, HealthAtZeroOrBelowMarksADeathNamingTheKiller) {
    struct Case {
        int health, damage;
        bool dies;
        int left;
    };
    // Health is not clamped: 5 hit for 7 leaves -2. Exactly 0 already counts as dead, and a hit
    // for 0 on health 1 changes nothing.
    const Case cases[] = {{5, 5, true, 0}, {5, 4, false, 1}, {5, 7, true, -2}, {1, 0, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "health " << c.health << ", hit for " << c.damage);
        CombatWorld w;
        w.Add<DealDamageSystem>();
        const Crowd rivals = w.AddCrowd({.playerId = 3});
        // Copied by value, because the crowd it comes from is a temporary that ends with this
        // statement.
        const Unit target = w.AddCrowd({.playerId = 2, .health = c.health}).units[0];
        const Entity event = w.Raise({.damage = c.damage,
                                      .entityId = 3,
                                      .range = 0.7f,
                                      .entityToAttack = target.entity,
                                      .parentEntity = rivals.entity});

        w.Run();

        EXPECT_FALSE(w.world.IsAlive(event));
        EXPECT_EQ(w.Health(target), c.left);
        // Asserted before the Get below, since Get adds a component that is missing and would hide
        // its absence.
        ASSERT_EQ(w.world.Has<DeathEvent>(target.entity), c.dies);
        if (c.dies) {
            const DeathEvent death = w.world.Get<DeathEvent>(target.entity);
            EXPECT_EQ(death.playerId, 3);
            EXPECT_EQ(death.range, 0.7f);
            EXPECT_FALSE(death.isNeutralDeath);
        }
        // A rival's kill is not the player's.
        EXPECT_TRUE(w.All<PlayerKillEvent>().empty());
    }
}

TEST(DealDamageSystem, EveryLethalHitOfThePlayersCrowdCountsAKillThoughTheUnitDiesOnce) {
    CombatWorld w;
    w.Add<DealDamageSystem>();
    w.Add<DeathSystem>();
    w.Add<PlayerKillCountSystem>();
    const Crowd player = w.AddCrowd({.units = 2, .playerId = 0, .player = true});
    const Crowd rivals = w.AddCrowd({.playerId = 2});
    const Crowd victims = w.AddCrowd({.units = 2, .playerId = 5, .health = 3});
    const Unit& victim = victims.units[0];
    // Starts above zero, so the test can tell adding to the total from overwriting it.
    w.world.Get<PlayerKillsComponent>(w.world.NewEntity()).count = 4;
    const Entity playerLeader = player.entity;
    // The four hits take the victim's health from 3 to 1, -1, -2 and -3. The first is not lethal,
    // the second and third are lethal hits by the player and count as two kills, and the fourth is
    // lethal too but belongs to player 2.
    w.Raise({.damage = 2, .entityId = 0, .range = 0.3f, .entityToAttack = victim.entity, .parentEntity = playerLeader});
    w.Raise({.damage = 2, .entityId = 0, .range = 0.3f, .entityToAttack = victim.entity, .parentEntity = playerLeader});
    w.Raise({.damage = 1, .entityId = 0, .range = 0.3f, .entityToAttack = victim.entity, .parentEntity = playerLeader});
    // The last lethal hit names the killer, even when it is not the player.
    w.Raise(
        {.damage = 1, .entityId = 2, .range = 1.2f, .entityToAttack = victim.entity, .parentEntity = rivals.entity});

    w.Run();

    EXPECT_FALSE(w.world.IsAlive(victim.entity));
    EXPECT_EQ(w.world.Get<UnitsChangedEvent>(victims.entity).playerId, 2);
    EXPECT_EQ(w.engine.telemetry.Get("deaths"), 1);
    std::vector<int> totals;
    for (const PlayerKillEvent& kill : w.Records<PlayerKillEvent>()) totals.push_back(kill.count);
    // Each kill event carries the total reached with it, not a 1: from 4 the two kills give 5 and
    // 6.
    EXPECT_EQ(totals, (std::vector<int>{5, 6}));
    EXPECT_EQ(w.Records<PlayerKillsComponent>()[0].count, 6);
    EXPECT_EQ(w.engine.telemetry.Get("kills"), 2);
    EXPECT_TRUE(w.All<DealDamageEvent>().empty());

    // The kill events wait for the HUD to show them; a run before it does counts nothing again.
    w.Run();
    EXPECT_EQ(w.Records<PlayerKillsComponent>()[0].count, 6);
    EXPECT_EQ(w.engine.telemetry.Get("kills"), 2);
}

TEST(DealDamageSystem, ACarriersDeathAndAHitOnTheDeadAreNobodysKill) {
    CombatWorld w;
    w.Add<DealDamageSystem>();
    w.Add<DeathSystem>();
    const Crowd player = w.AddCrowd({.playerId = 0, .player = true});
    const Carrier carrier = w.AddCarrier(Vec3(1, 0, 1), 2);
    const Unit gone = w.AddCrowd({.playerId = 2}).units[0];
    // Ended before the run, so the hit queued for it below finds a dead entity. With damage 9
    // against health 5 it would have been a kill for the player had the unit been alive.
    w.world.Destroy(gone.entity);
    // As an attack on a carrier queues it: no attacker named.
    w.Raise({.damage = 2, .range = 0.4f, .entityToAttack = carrier.entity, .isNeutralAttack = true});
    w.Raise({.damage = 9, .entityId = 0, .range = 0.4f, .entityToAttack = gone.entity, .parentEntity = player.entity});
    // A copy of the generator; its state is compared after the run to prove that nothing was
    // drawn.
    const Random before = w.engine.random;

    w.Run();

    // Unlike a unit, a carrier outlives DeathSystem: its entity and its death event are both still
    // there after the run.
    ASSERT_TRUE(w.world.IsAlive(carrier.entity));
    const DeathEvent death = w.world.Get<DeathEvent>(carrier.entity);
    EXPECT_TRUE(death.isNeutralDeath);
    EXPECT_EQ(death.range, 0.4f);
    EXPECT_EQ(w.All<DeathEvent>().size(), 1u);
    EXPECT_TRUE(w.All<PlayerKillEvent>().empty());
    EXPECT_TRUE(w.All<DealDamageEvent>().empty());
    // The carrier's death is the carriers' own business: no reward is drawn for it.
    EXPECT_EQ(w.engine.random.State(), before.State());
    EXPECT_TRUE(w.All<UnitAddedEvent>().empty());
}

// The event is raised by hand and no PlayerKillsComponent exists, so the system has no total to
// add to and must leave the event as it is.
TEST(PlayerKillCountSystem, WithoutACounterAKillIsLeftUncounted) {
    CombatWorld w;
    w.Add<PlayerKillCountSystem>();
    const Entity kill = w.world.NewEntity();
    w.world.Get<PlayerKillEvent>(kill);

    w.Run();

    // Left for the HUD, which shows and removes it.
    ASSERT_TRUE(w.world.IsAlive(kill));
    EXPECT_EQ(w.world.Get<PlayerKillEvent>(kill).count, 0);
}

TEST(DeathSystem, ADeadUnitLeavesItsCrowdWhereItFellAndItsEntityEnds) {
    CombatWorld w;
    w.Add<DeathSystem>();
    const Crowd crowd = w.AddCrowd({.units = 3, .playerId = 2, .at = Vec3(2, 0, 3)});
    const Unit& dead = crowd.units[1];
    Scene& scene = w.engine.scene;
    // Moves the unit off its leader's position, so that its local and world positions differ.
    // Leaving the crowd must keep the world position: (2, 0, 3) plus (0.5, 0, 0) gives the (2.5,
    // 0, 3) expected below.
    scene.SetLocalPosition(dead.object, Vec3(0.5f, 0, 0));
    w.world.Get<DeathEvent>(dead.entity) = {.playerId = 4, .range = 0.9f};

    w.Run();

    EXPECT_FALSE(w.world.IsAlive(dead.entity));
    EXPECT_EQ(w.world.Get<UnitParentComponent>(crowd.entity).entities,
              (std::vector<Entity>{crowd.units[0].entity, crowd.units[2].entity}));
    // The crowd is recounted next run, crediting the killer if it was the last unit.
    EXPECT_EQ(w.world.Get<UnitsChangedEvent>(crowd.entity).playerId, 4);
    ASSERT_TRUE(scene.Exists(dead.object));
    EXPECT_TRUE(scene.Parent(dead.object).IsNull());
    EXPECT_TRUE(Near(scene.WorldPosition(dead.object), Vec3(2.5f, 0, 3)));
    // The leader had four children, its "Body" and three units; one unit has left.
    EXPECT_EQ(scene.ChildCount(crowd.leader), 3u);
    EXPECT_EQ(w.engine.telemetry.Get("deaths"), 1);
    EXPECT_TRUE(w.log.Lines().empty());
}

TEST(DeathSystem, TheDeathPlaysLaterTheFartherTheKillingBlowAndTheBodyGoesAfterIt) {
    struct Case {
        const char* name;
        float range;
        float deathStarts;  // seconds after the kill
    };
    // All three delays fit range / 9 + 0.1 seconds: 8.1 gives 1.0, 0.9 gives 0.2 and 1.0 gives
    // about 0.211.
    const Case cases[] = {
        {"a shot from 8.1 away", 8.1f, 1.0f},
        {"a blow from 0.9 away", 0.9f, 0.2f},
        {"the sword sweep", 1.0f, 1.0f / 9 + 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatWorld w;
        w.Add<DeathSystem>();
        const Crowd crowd = w.AddCrowd({.units = 2, .playerId = 2});
        const Unit& dead = crowd.units[0];
        w.world.Get<DeathEvent>(dead.entity) = {.playerId = 1, .range = c.range};
        w.Run();
        const double killed = w.engine.time.time;

        // There is no second Run: engine frames alone carry the delay, the animation and the
        // removal. The assertion inside keeps a death that never plays from looping forever.
        while (w.Animator(dead).state != "Death") {
            ASSERT_LT(w.engine.time.time, killed + 3) << "the death never played";
            w.engine.Frame(kFrame);
        }
        const double started = w.engine.time.time - killed;
        EXPECT_GE(started, c.deathStarts - 1e-4);
        // The state is looked at once a frame, so the start may be seen up to one frame late; the
        // 1e-4 absorbs rounding in delays that floats cannot hold exactly.
        EXPECT_LT(started, c.deathStarts + kFrame + 1e-4);

        while (w.engine.scene.Exists(dead.object)) {
            ASSERT_LT(w.engine.time.time, killed + 5) << "the body never went";
            w.engine.Frame(kFrame);
        }
        // Counted from the start of the animation, not from the kill, so the body stays 1.5
        // seconds after that whatever the range was.
        const double removed = w.engine.time.time - killed - started;
        EXPECT_GE(removed, 1.5 - 1e-4);
        EXPECT_LT(removed, 1.5 + kFrame + 1e-4);
        // Its leader's list had already let it go; the rest of the crowd stays listed.
        EXPECT_TRUE(Lists(w, crowd, crowd.units[1]));
    }
}

TEST(DeathSystem, HalfOfTheDeathsGiveTheKillersCrowdANewUnit) {
    CombatWorld w;
    w.Add<DeathSystem>();
    constexpr int kDeaths = 100;
    const Crowd crowd = w.AddCrowd({.units = kDeaths, .playerId = 2});
    int rewards = 0;
    for (const Unit& unit : crowd.units) {
        w.world.Get<DeathEvent>(unit.entity) = {.playerId = 7, .range = 0.5f};
        // Copying the generator just before each run lets the test make the same draw the system
        // is about to make. A draw of 5 or more means a reward, so the outcome is known exactly
        // for each death.
        Random expected = w.engine.random;
        const bool reward = expected.Range(0, 10) >= 5;

        w.Run();

        const auto added = w.Records<UnitAddedEvent>();
        ASSERT_EQ(added.size(), reward ? 1u : 0u);
        if (reward) {
            EXPECT_EQ(added[0].playerId, 7);
        }
        // Cleared after each death, or earlier rewards would pile up and break the count of 0 or 1
        // in the next round.
        for (Entity e : w.All<UnitAddedEvent>()) w.world.Destroy(e);
        rewards += reward;
    }
    // The checks in the loop follow whatever the generator yields; this one makes sure that both
    // outcomes really occur, with 31 to 69 rewards in 100 deaths accepted.
    EXPECT_GT(rewards, kDeaths * 3 / 10);
    EXPECT_LT(rewards, kDeaths * 7 / 10);
    EXPECT_EQ(w.engine.telemetry.Get("rewards"), rewards);
    EXPECT_EQ(w.engine.telemetry.Get("deaths"), kDeaths);
}

TEST(DeathSystem, AUnitWhoseLeaderIsGoneStillDiesAndTheLossIsLogged) {
    CombatWorld w;
    w.Add<DeathSystem>();
    const Crowd crowd = w.AddCrowd({.units = 2, .playerId = 2, .at = Vec3(1, 0, 0)});
    const Unit& dead = crowd.units[0];
    // Only the leader's entity ends. The unit still names it as its parent, which is the case
    // DeathSystem has to log and survive.
    w.world.Destroy(crowd.entity);
    w.world.Get<DeathEvent>(dead.entity) = {.playerId = 1, .range = 0.9f};
    Random expected = w.engine.random;
    // Advances the copy by the one draw a death makes, so that equal states below mean exactly
    // that draw took place.
    expected.Range(0, 10);

    w.Run();

    EXPECT_EQ(w.log.Lines(), (std::vector<std::string>{"Parent Entity NOT ALIVE! DeathSystem - 22"}));
    EXPECT_FALSE(w.world.IsAlive(dead.entity));
    EXPECT_TRUE(w.engine.scene.Parent(dead.object).IsNull());
    // The reward is still drawn: the killer's crowd may still be there.
    EXPECT_EQ(w.engine.random.State(), expected.State());
    // At range 0.9 the death starts after 0.2 seconds and the body goes 1.5 seconds later, so 0.3
    // falls while the animation is showing.
    w.Wait(0.3f);
    EXPECT_EQ(w.Animator(dead).state, "Death");
}

// Destroys the object of a living unit with three kinds of leader: one alive, one whose entity has
// ended, and one whose whole world is gone. The controller must take the unit off a living
// leader's list and get through the other two without touching anything else.
TEST(UnitController, AUnitObjectDestroyedByOtherMeansLeavesItsLeadersList) {
    enum class Leader { Alive, Gone, WorldGone };
    for (const Leader leader : {Leader::Alive, Leader::Gone, Leader::WorldGone}) {
        SCOPED_TRACE(static_cast<int>(leader));
        CombatWorld w;
        const Crowd crowd = w.AddCrowd({.units = 3, .playerId = 2});
        const Unit& unit = crowd.units[1];
        if (leader == Leader::Gone) w.world.Destroy(crowd.entity);
        if (leader == Leader::WorldGone) {
            // A leader of a world that has since been torn down, as after leaving the level.
            auto other = std::make_unique<EcsWorld>();
            const Entity stale = other->NewEntity();
            other->Get<UnitParentComponent>(stale).entities = {unit.entity};
            // The other world is torn down at the end of this block, before the object is
            // destroyed, so the controller is left holding an entity whose world no longer exists.
            w.engine.GetBehaviour<UnitController>(unit.object)->_parentEntity = stale;
        }

        w.engine.Destroy(unit.object);
        w.engine.Frame(kFrame);

        EXPECT_FALSE(w.engine.scene.Exists(unit.object));
        if (leader == Leader::Alive) {
            EXPECT_EQ(w.world.Get<UnitParentComponent>(crowd.entity).entities,
                      (std::vector<Entity>{crowd.units[0].entity, crowd.units[2].entity}));
        }
        if (leader == Leader::WorldGone) {
            // Only the leader the unit names is touched.
            EXPECT_EQ(w.world.Get<UnitParentComponent>(crowd.entity).entities.size(), 3u);
        }
        // The unit's own entity is not the behaviour's to end.
        EXPECT_TRUE(w.world.IsAlive(unit.entity));
    }
}
