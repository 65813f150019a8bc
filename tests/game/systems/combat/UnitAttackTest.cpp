/*
 * Covers an attack from its start to its resolution. The animator system counts down each unit's
 * timer and, when it runs out, makes a unit with a target start an attack and a unit without one
 * hop. The attack system then turns the attack event into a shot event and, unless the attack
 * misses, a damage event. The two are tested apart, so each test plays the other's part by hand,
 * either deleting attack events or queuing them. Random draws are predicted by copying or
 * reseeding the engine's generator, which makes the number of draws part of what is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "game/systems/combat/CombatWorld.h"
#include "game/systems/combat/NewUnitAttackSystem.h"
#include "game/systems/combat/UnitAnimatorSystem.h"

using namespace Platform;
using namespace Ecs;
using namespace CombatTest;

namespace {

// Allowance for float rounding in the measured gaps. It is far below one frame, so it cannot hide
// an error of a whole frame.
constexpr float kSlack = 1e-4f;

// Run indices at which something happened, turned into the time between them.
std::vector<float> Gaps(const std::vector<int>& runs, float dt) {
    // Gives one gap fewer than there are runs, and none for zero or one run. Runs 33 and 67 at
    // 1/64 s give 34 / 64 = 0.53125.
    std::vector<float> out;
    for (std::size_t i = 1; i < runs.size(); ++i) out.push_back(static_cast<float>(runs[i] - runs[i - 1]) * dt);
    return out;
}

// Seeds the engine so that its next integer draw from 0..9 satisfies `wanted`.
void SeedFirstDraw(Engine& engine, bool (*wanted)(int)) {
    // Each seed is tried on a separate generator, so the engine's own draw is still ahead when the
    // test starts. This relies on Random(seed) and Seed(seed) giving the same sequence.
    for (std::uint64_t seed = 1; seed < 1000; ++seed) {
        Random probe(seed);
        if (!wanted(probe.Range(0, 10))) continue;
        engine.random.Seed(seed);
        return;
    }
    // Throwing fails the test at once, rather than letting it go on with a draw that does not fit
    // its expectations.
    throw std::logic_error("no seed gives the wanted draw");
}

}  // namespace

// The timer has to fall below zero, not just reach it, and the attack starts one frame after that.
// A cooldown of L therefore gives a gap of more than L plus one frame and at most L plus two.
TEST(UnitAnimatorSystem, AttackStartsComeACooldownWithItsSpreadPlusOneToTwoFramesApart) {
    CombatWorld w;
    w.Add<UnitAnimatorSystem>();
    const Crowd archers = w.AddCrowd({.unitType = kArcher, .playerId = 1});
    const Crowd swords = w.AddCrowd({.playerId = 2});
    const Unit& archer = archers.units[0];
    w.Target(archer, swords.units[0].entity, 0.7f);

    std::vector<int> starts;
    // 60 s of frames. Even at the longest gap, about 1.23 s, that leaves more than the 40 gaps
    // asked for below.
    for (int run = 0; run < 60 * 64; ++run) {
        // Read before the run, so that the checks below can tell whether this run started an
        // animation.
        const unsigned played = w.Animator(archer).playCount;
        w.Run();
        // The event is deleted at the end of the loop body, so one found here was made by this
        // run. Left in place, it would be counted as a new start in each run that follows.
        const AttackEvent* attack = w.world.TryGet<AttackEvent>(archer.entity);
        if (!attack) {
            ASSERT_EQ(w.Animator(archer).playCount, played) << "a unit with a target never hops";
            continue;
        }
        EXPECT_EQ(attack->attackEntity, swords.units[0].entity);
        EXPECT_EQ(attack->distance, 0.7f);
        EXPECT_FALSE(attack->isNeutralAttack);
        EXPECT_EQ(w.Animator(archer).state, "Attack");
        EXPECT_EQ(w.Animator(archer).playCount, played + 1);
        // What the attack resolution does with the event.
        w.world.Del<AttackEvent>(archer.entity);
        starts.push_back(run);
    }

    const std::vector<float> gaps = Gaps(starts, kFrame);
    ASSERT_GT(gaps.size(), 40u);
    for (float gap : gaps) {
        // With cooldowns from 0.8 to 1.2 and frames of 1/64 s, the gaps lie between about 0.816
        // and 1.231.
        EXPECT_GT(gap, 0.8f + kFrame - kSlack);
        EXPECT_LE(gap, 1.2f + 2 * kFrame + kSlack);
    }
    // The spread is drawn anew for every attack, both ways.
    EXPECT_LT(*std::min_element(gaps.begin(), gaps.end()), 0.9f);
    // The limits alone would also accept a constant cooldown. Needing gaps below 0.9 and above 1.1
    // shows that it varies.
    EXPECT_GT(*std::max_element(gaps.begin(), gaps.end()), 1.1f);
}

TEST(UnitAnimatorSystem, AnIdleUnitHopsWithItsPeriodAndAttacksOnlyWhenItsRunningTimerNextRunsOut) {
    CombatWorld w;
    w.Add<UnitAnimatorSystem>();
    const Crowd crowd = w.AddCrowd({.playerId = 1});
    const Crowd enemy = w.AddCrowd({.playerId = 2});
    const Unit& unit = crowd.units[0];
    // Both values are set to the same 0.5 s, so the first hop and the later ones can be checked
    // against the same 34 runs.
    w.UnitRecord(unit).timer = 0.5f;
    w.UnitRecord(unit).time = 0.5f;

    std::vector<int> hops;
    int run = 0;
    // The counter is declared outside the loop because the later phases go on counting from it,
    // and the final check compares run numbers across them.
    for (; run < 150; ++run) {
        const unsigned played = w.Animator(unit).playCount;
        w.Run();
        if (w.Animator(unit).playCount == played) continue;
        EXPECT_EQ(w.Animator(unit).state, "Jump");
        // Without a target, the timer running out makes a hop and no attack.
        EXPECT_FALSE(w.world.Has<AttackEvent>(unit.entity));
        hops.push_back(run);
    }
    // 0.5 s is 32 whole frames: the timer reaches zero on the 32nd, must still
    // fall below it on the 33rd, and the hop comes on the 34th.
    ASSERT_GE(hops.size(), 3u);
    // Runs are counted from 0, so index 33 is the 34th run.
    EXPECT_EQ(hops[0], 33);
    for (float gap : Gaps(hops, kFrame)) EXPECT_FLOAT_EQ(gap, 34 * kFrame);

    // A target found mid-period waits for the period to run out.
    const int lastHop = hops.back();
    while (run < lastHop + 5) {
        w.Run();
        ++run;
    }
    // The hops fall on runs 33, 67, 101 and 135, and the count now stands at 150. The target thus
    // arrives 15 runs into a period, and the attack is due at run 169.
    w.Target(unit, enemy.units[0].entity);
    // Stays -1 if no attack comes within the limit of the loop, which then fails the comparison
    // below.
    int attackRun = -1;
    for (; run < lastHop + 80 && attackRun < 0; ++run) {
        w.Run();
        if (w.world.Has<AttackEvent>(unit.entity)) attackRun = run;
    }
    // The same 34 runs as between hops: getting a target neither restarts nor shortens the running
    // timer.
    EXPECT_EQ(attackRun, lastHop + 34);
    EXPECT_EQ(w.Animator(unit).state, "Attack");
}

// The pairings that can miss form a ring: sword on wizard, wizard on archer, archer on sword. A
// draw from 0 to 9 misses on 6, 7, 8 and 9, which is four in ten.
TEST(NewUnitAttackSystem, EachTypeMissesOnlyTheTypeItIsWeakAgainstFourTimesInTen) {
    struct Case {
        int attacker, target;
        bool canMiss;
    };
    const Case cases[] = {
        {kSword, kSword, false},  {kSword, kArcher, false},  {kSword, kWizard, true},
        {kArcher, kSword, true},  {kArcher, kArcher, false}, {kArcher, kWizard, false},
        {kWizard, kSword, false}, {kWizard, kArcher, true},  {kWizard, kWizard, false},
    };
    constexpr int kAttacks = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "attacker " << c.attacker << " on target " << c.target);
        EXPECT_EQ(NewUnitAttackSystem::IsMissChance(c.attacker, c.target), c.canMiss);
        CombatWorld w;
        w.Add<NewUnitAttackSystem>();
        // Copied, not bound by reference: the crowd returned here is a temporary, and its units go
        // with it at the end of the statement.
        const Unit attacker = w.AddCrowd({.unitType = c.attacker, .playerId = 1}).units[0];
        const Unit target = w.AddCrowd({.unitType = c.target, .playerId = 2}).units[0];

        int misses = 0;
        for (int i = 0; i < kAttacks; ++i) {
            // A copy taken before the run, so the test can make the same draw without using up the
            // engine's.
            Random expected = w.engine.random;
            // The order of the operands matters. For a pairing that cannot miss, the draw is
            // skipped, so the copy's state stays as it was and the comparison below proves that
            // the system drew nothing.
            const bool miss = c.canMiss && expected.Range(0, 10) >= 6;
            w.Attack(attacker, target.entity);
            w.Run();
            ASSERT_EQ(w.world.Get<ShotProjectileEvent>(attacker.entity).isMissed, miss);
            // A miss still leaves a shot event, but no damage.
            ASSERT_EQ(w.All<DealDamageEvent>().size(), miss ? 0u : 1u);
            // Only a pairing that can miss draws at all.
            ASSERT_EQ(w.engine.random.State(), expected.State());
            EXPECT_FALSE(w.world.Has<AttackEvent>(attacker.entity));
            misses += miss;
            // Cleared by hand because no system here uses these records up. Otherwise the damage
            // events would pile up and break the count of the next attack.
            for (Entity e : w.All<DealDamageEvent>()) w.world.Destroy(e);
            w.world.Del<ShotProjectileEvent>(attacker.entity);
        }
        if (c.canMiss) {
            // About 200 misses are expected from 500 attacks, and 151 to 249 are accepted, which
            // leaves ample room for chance.
            EXPECT_GT(misses, kAttacks * 3 / 10);
            EXPECT_LT(misses, kAttacks * 5 / 10);
            EXPECT_EQ(w.engine.telemetry.Get("misses"), misses);
        } else {
            EXPECT_EQ(misses, 0);
        }
        // Hits and misses are counted apart and together make up all the attacks.
        EXPECT_EQ(w.engine.telemetry.Get("hits"), kAttacks - misses);
    }
    // Types outside sword, archer and wizard never miss on this account.
    const std::pair<int, int> unknown[] = {{3, kSword}, {-1, kArcher}, {kSword, 3}, {kArcher, -1}};
    for (auto [a, t] : unknown) EXPECT_FALSE(NewUnitAttackSystem::IsMissChance(a, t)) << a << " on " << t;
}

// Follows the values of one attack into the two events it leaves. The distance given to the attack
// comes back as the damage event's range, and the attacker's damage is doubled from 3 to 6 by the
// double damage state.
TEST(NewUnitAttackSystem, WhatALandingAttackQueuesAndWhereItsShotAims) {
    struct Case {
        const char* name;
        int attackerType;
        bool onCarrier;
        bool doubled;
        int damage;
    };
    // Attackers that cannot miss their unit target, so every row lands.
    const Case cases[] = {
        {"sword on a unit", kSword, false, false, 3},
        {"sword with double damage on a unit", kSword, false, true, 6},
        {"sword on a carrier", kSword, true, false, 3},
        {"archer with double damage on a carrier", kArcher, true, true, 6},
        {"wizard on a carrier", kWizard, true, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatWorld w;
        w.Add<NewUnitAttackSystem>();
        const Crowd attackers = w.AddCrowd({.unitType = c.attackerType, .playerId = 3, .damage = 3});
        const Unit& attacker = attackers.units[0];
        if (c.doubled) w.world.Get<DoubleDamageState>(attacker.entity);
        // A sword target: no attacker type of this table is weak against it except
        // the archer, which only attacks carriers here.
        const Crowd targets = w.AddCrowd({.unitType = kSword, .playerId = 4, .at = Vec3(1, 0.5f, 2)});
        // Moves the unit off its crowd's centre, so an aim taken from the crowd's position instead
        // of the unit's would be caught.
        w.engine.scene.SetLocalPosition(targets.units[0].object, Vec3(0.25f, 0, 0));
        const Carrier carrier = w.AddCarrier(Vec3(-2, 0.1f, 1));
        const Entity target = c.onCarrier ? carrier.entity : targets.units[0].entity;
        // Compared at the end: neither a carrier nor a unit target that cannot be missed may cost
        // a draw.
        const Random before = w.engine.random;
        w.Attack(attacker, target, 0.6f, c.onCarrier);

        w.Run();

        const auto shot = w.world.Get<ShotProjectileEvent>(attacker.entity);
        // The aim is the target's world position raised by 0.18. The unit stands at (1.25, 0.5,
        // 2), which gives a height of 0.68, and the carrier's 0.1 becomes 0.28.
        EXPECT_TRUE(Near(shot.direction, c.onCarrier ? Vec3(-2, 0.28f, 1) : Vec3(1.25f, 0.68f, 2)));
        EXPECT_FALSE(shot.isMissed);
        const auto queued = w.Records<DealDamageEvent>();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].damage, c.damage);
        EXPECT_EQ(queued[0].range, 0.6f);
        EXPECT_EQ(queued[0].entityToAttack, target);
        EXPECT_EQ(queued[0].isNeutralAttack, c.onCarrier);
        // A carrier's damage names no attacker: its death is nobody's kill.
        EXPECT_EQ(queued[0].entityId, c.onCarrier ? 0 : 3);
        // For a unit target, the damage is credited to the attacker's crowd, not to the single
        // unit that struck.
        EXPECT_EQ(queued[0].parentEntity, c.onCarrier ? Entity{} : attackers.entity);
        EXPECT_FALSE(w.world.Has<AttackEvent>(attacker.entity));
        EXPECT_EQ(w.engine.random.State(), before.State());
    }
}

// The first and third pairings cannot miss by the draw, so their misses come from the shield
// alone.
TEST(NewUnitAttackSystem, AShieldedTargetIsAlwaysMissedWithoutADraw) {
    // Sword on wizard could also miss by the draw; the shield decides first.
    const std::pair<int, int> pairings[] = {{kSword, kSword}, {kSword, kWizard}, {kArcher, kWizard}};
    for (auto [attackerType, targetType] : pairings) {
        SCOPED_TRACE(testing::Message() << "attacker " << attackerType << " on target " << targetType);
        CombatWorld w;
        w.Add<NewUnitAttackSystem>();
        const Unit attacker = w.AddCrowd({.unitType = attackerType, .playerId = 1}).units[0];
        const Unit target = w.AddCrowd({.unitType = targetType, .playerId = 2}).units[0];
        w.world.Get<ShieldState>(target.entity);
        for (int i = 0; i < 20; ++i) {
            const Random before = w.engine.random;
            w.Attack(attacker, target.entity);
            w.Run();
            ASSERT_TRUE(w.world.Get<ShotProjectileEvent>(attacker.entity).isMissed);
            ASSERT_TRUE(w.All<DealDamageEvent>().empty());
            ASSERT_FALSE(w.world.Has<AttackEvent>(attacker.entity));
            // An unchanged state shows that the shield was checked before any draw, even for sword
            // on wizard.
            ASSERT_EQ(w.engine.random.State(), before.State());
        }
    }
}

// Both kinds of miss must end the run in the same way. The two attackers belong to one crowd and
// are visited in the order they were added, so the first one's miss decides what happens to the
// second.
TEST(NewUnitAttackSystem, AMissEndsTheRunAndTheAttacksNotYetVisitedWaitForTheNextFrame) {
    for (const bool byShield : {true, false}) {
        SCOPED_TRACE(byShield ? "missed on a shield" : "missed by the draw");
        CombatWorld w;
        w.Add<NewUnitAttackSystem>();
        const Crowd swords = w.AddCrowd({.units = 2, .unitType = kSword, .playerId = 1});
        const Unit wizard = w.AddCrowd({.unitType = kWizard, .playerId = 2}).units[0];
        const Unit other = w.AddCrowd({.unitType = kSword, .playerId = 3}).units[0];
        // With the shield, no draw is made and the seed does not matter. Without it, the first
        // attack is sword on wizard, which can miss, and the seed makes its one draw a miss.
        if (byShield)
            w.world.Get<ShieldState>(wizard.entity);
        else
            SeedFirstDraw(w.engine, [](int draw) { return draw >= 6; });
        const Unit& first = swords.units[0];
        const Unit& second = swords.units[1];
        w.Attack(first, wizard.entity);
        w.Attack(second, other.entity);

        w.Run();

        EXPECT_TRUE(w.world.Get<ShotProjectileEvent>(first.entity).isMissed);
        EXPECT_FALSE(w.world.Has<AttackEvent>(first.entity));
        EXPECT_TRUE(w.All<DealDamageEvent>().empty());
        // The second attack is untouched: its event is still there and no shot was made for it.
        EXPECT_TRUE(w.world.Has<AttackEvent>(second.entity));
        EXPECT_FALSE(w.world.Has<ShotProjectileEvent>(second.entity));

        // The first attack was used up by its miss, so just the second is left. Sword on an
        // unshielded sword cannot miss, so it must land now.
        w.Run();

        const auto queued = w.Records<DealDamageEvent>();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].entityToAttack, other.entity);
        EXPECT_FALSE(w.world.Has<AttackEvent>(second.entity));
    }
}

// An attack on a dead target is passed over. It keeps its event and does not stop the run, unlike
// a miss, which uses up the event and ends the run.
TEST(NewUnitAttackSystem, AnAttackWhoseTargetIsGoneLeavesNoShotAndNoDamageAndWaits) {
    CombatWorld w;
    w.Add<NewUnitAttackSystem>();
    const Crowd swords = w.AddCrowd({.units = 2, .playerId = 1});
    const Crowd enemies = w.AddCrowd({.units = 2, .playerId = 2});
    w.Attack(swords.units[0], enemies.units[0].entity);
    w.Attack(swords.units[1], enemies.units[1].entity);
    // Destroyed after the attack was queued, so the event refers to an entity that no longer
    // lives.
    w.world.Destroy(enemies.units[0].entity);

    w.Run();

    EXPECT_FALSE(w.world.Has<ShotProjectileEvent>(swords.units[0].entity));
    // It stays until the unit's next attack start replaces it.
    EXPECT_TRUE(w.world.Has<AttackEvent>(swords.units[0].entity));
    // Skipping is not a miss: the next attacker is still resolved.
    const auto queued = w.Records<DealDamageEvent>();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].entityToAttack, enemies.units[1].entity);
}
