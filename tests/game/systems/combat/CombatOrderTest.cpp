/*
 * Runs nine combat systems once over a small fight: one player archer with damage 1 against two
 * rival archers with health 1. The fixture hands the archer its target, and the test then checks
 * what a single run leaves behind: the dead unit, the crowd that lost it, the kill count, the
 * shot, and no queued attack, damage or shot event. The order of the Add calls is part of what is
 * tested, since an event raised by one system has to reach its consumer within the same run.
 */
#include <gtest/gtest.h>

#include "game/systems/combat/CombatWorld.h"
#include "game/systems/combat/DealDamageSystem.h"
#include "game/systems/combat/DeathSystem.h"
#include "game/systems/combat/ImpactProjectileSystem.h"
#include "game/systems/combat/NewUnitAttackSystem.h"
#include "game/systems/combat/PlayerKillCountSystem.h"
#include "game/systems/combat/ProjectileMoveSystem.h"
#include "game/systems/combat/ShotProjectileSystem.h"
#include "game/systems/combat/SwordAdditionalDamageSystem.h"
#include "game/systems/combat/UnitAnimatorSystem.h"

using namespace Platform;
using namespace Ecs;
using namespace CombatTest;

// The combat systems in their pipeline order turn a target in reach into a
// kill within the one run, the shot included.
TEST(CombatOrder, ATargetInReachBecomesAnAttackADeathAKillAndAShotInOneRun) {
    CombatWorld w;
    w.Add<SwordAdditionalDamageSystem>();
    w.Add<UnitAnimatorSystem>();
    w.Add<NewUnitAttackSystem>();
    w.Add<DealDamageSystem>();
    w.Add<DeathSystem>();
    w.Add<PlayerKillCountSystem>();
    w.Add<ShotProjectileSystem>();
    w.Add<ImpactProjectileSystem>();
    w.Add<ProjectileMoveSystem>();
    const Crowd archers = w.AddCrowd({.units = 1, .unitType = kArcher, .playerId = 0, .player = true, .damage = 1});
    // Archers do not miss archers.
    const Crowd rivals = w.AddCrowd({.units = 2, .unitType = kArcher, .playerId = 1, .at = Vec3(1, 0, 0), .health = 1});
    const Unit& archer = archers.units[0];
    const Unit& victim = rivals.units[0];
    // Kills are added to an existing counter record, so one has to be there before the run.
    w.world.Get<PlayerKillsComponent>(w.world.NewEntity());
    w.UnitRecord(archer).time = -0.01f;  // its timer ran out last frame
    w.Target(archer, victim.entity, 1);

    w.Run();

    EXPECT_FALSE(w.world.IsAlive(victim.entity));
    EXPECT_TRUE(w.engine.scene.Parent(victim.object).IsNull());
    // The second rival keeps the list from ending up empty, which shows that just the victim was
    // taken out.
    EXPECT_EQ(w.world.Get<UnitParentComponent>(rivals.entity).entities, (std::vector<Entity>{rivals.units[1].entity}));
    EXPECT_EQ(w.world.Get<UnitsChangedEvent>(rivals.entity).playerId, 0);
    EXPECT_EQ(w.Records<PlayerKillsComponent>()[0].count, 1);
    const auto kills = w.Records<PlayerKillEvent>();
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0].count, 1);
    EXPECT_EQ(w.Children(archer.object, "Shot").size(), 1u);
    EXPECT_TRUE(w.All<AttackEvent>().empty());
    EXPECT_TRUE(w.All<DealDamageEvent>().empty());
    EXPECT_TRUE(w.All<ShotProjectileEvent>().empty());
}
