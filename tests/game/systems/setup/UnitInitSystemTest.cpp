/*
 * Checks how a unit gets tied to its crowd: units the level itself placed, recruits hung under a
 * leader during play, and units whose crowd is dead or whose behaviour is gone. The tests call
 * Start and run one frame so that the level's crowds exist, and the later two then change
 * something and run a second frame. That second frame converts the new objects, so EntityOf can be
 * asked about them only afterwards.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/systems/setup/SetupScene.h"
#include "game/behaviours/UnitController.h"

using namespace Platform;
using namespace Ecs;
using SetupTest::SetupScene;

// Walks the crowds' own entity lists, so a unit that was never linked to its leader is not
// visited; the total of nine at the end catches that, and also an empty walk.
TEST(UnitInitSystem, LevelUnitsGetTheirOwnHopPeriodAndKnowTheirEntity) {
    SetupScene s;
    s.Start();
    s.Frame();
    EcsWorld& world = s.World();
    std::set<float> periods;
    std::size_t units = 0;
    for (Entity leader : s.Crowds())
        for (Entity unit : world.Get<UnitParentComponent>(leader).entities) {
            const auto& c = world.Get<UnitComponent>(unit);
            EXPECT_EQ(c.time, c.timer);
            EXPECT_GE(c.timer, 0.3f);
            EXPECT_LE(c.timer, 0.8f);
            auto* controller = s.engine.Resolve<UnitController>(c.unitController);
            ASSERT_NE(controller, nullptr);
            EXPECT_EQ(controller->object(), c.sceneObject);
            EXPECT_EQ(controller->_entity, unit);
            EXPECT_FALSE(world.Has<NewObjectEvent>(unit));
            periods.insert(c.timer);
            ++units;
        }
    EXPECT_EQ(units, 9u);
    EXPECT_GT(periods.size(), 1u);  // drawn per unit, not per level
}

TEST(UnitInitSystem, RecruitJoinsItsCrowdFacingItsHeadingAndSharingItsBoosts) {
    struct Case {
        const char* name;
        float headingX;
        bool boosted, swordBoost, shield, doubleDamage;
        bool mirrored;
    };
    // Only the sign of the sideways heading decides mirroring: -0.5 gives a scale of exactly -1,
    // as -1 does, while 0 and 1 leave it at 1.
    const Case cases[] = {
        {"heading left", -1, false, false, false, false, true},
        {"heading straight on with a shield", 0, false, false, true, false, false},
        {"heading right in a sword dash with double damage", 1, true, true, false, true, false},
        {"heading left with a speed boost", -0.5f, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupScene s;
        s.Start();
        s.Frame();
        EcsWorld& world = s.World();
        const Entity leader = s.Crowds()[2];
        auto& crowd = world.Get<UnitParentComponent>(leader);
        ASSERT_EQ(crowd.playerId, 2);
        crowd.direction = Vec3(c.headingX, 0, 1);
        if (c.boosted) world.Get<BoostedEvent>(leader) = {3, c.swordBoost};
        if (c.shield) world.Get<ShieldEvent>(leader).timer = 3;
        if (c.doubleDamage) world.Get<DamageEvent>(leader).timer = 3;
        const std::size_t before = crowd.entities.size();

        // Heading and boosts were put on the leader alone and before this call, because the
        // recruit takes them over in the frame that initialises it.
        const ObjectRef recruit = s.Recruit(leader, kArcher);
        s.Frame();
        const Entity unit = s.EntityOf(recruit);
        const auto& record = world.Get<UnitComponent>(unit);
        EXPECT_EQ(record.parentEntity, leader);
        EXPECT_EQ(record.playerId, 2);
        EXPECT_EQ(s.engine.GetBehaviour<UnitController>(recruit)->playerId, 2);
        ASSERT_EQ(crowd.entities.size(), before + 1);
        EXPECT_EQ(crowd.entities.back(), unit);
        EXPECT_EQ(s.engine.scene.LocalScale(recruit).x, c.mirrored ? -1.0f : 1.0f);

        Scene& scene = s.engine.scene;
        // Children 0, 1 and 2 are the marks for speed, shield and double damage; a sword dash
        // shows the same mark as a plain speed boost.
        EXPECT_EQ(scene.ActiveSelf(scene.Child(recruit, 0)), c.boosted);
        EXPECT_EQ(scene.ActiveSelf(scene.Child(recruit, 1)), c.shield);
        EXPECT_EQ(scene.ActiveSelf(scene.Child(recruit, 2)), c.doubleDamage);
        EXPECT_EQ(world.Has<ShieldState>(unit), c.shield);
        EXPECT_EQ(world.Has<DoubleDamageState>(unit), c.doubleDamage);
    }
}

TEST(UnitInitSystem, UnitWithoutLiveCrowdOrBehaviourIsLeftUnlinked) {
    SetupScene s;
    s.Start();
    s.Frame();
    EcsWorld& world = s.World();
    const auto crowds = s.Crowds();
    const Entity gone = crowds[3];
    const ObjectRef orphan = s.Recruit(gone, kWizard);
    // Destroyed after the recruit was made, so the recruit still refers to a leader that no longer
    // exists when it is initialised.
    world.Destroy(gone);
    const ObjectRef bare = s.Recruit(crowds[1], kSword);
    s.engine.RemoveBehaviour(s.engine.GetBehaviour<UnitController>(bare)->self());
    const std::size_t before = world.Get<UnitParentComponent>(crowds[1]).entities.size();

    s.Frame();
    const Entity orphanUnit = s.EntityOf(orphan);
    EXPECT_EQ(world.Get<UnitComponent>(orphanUnit).playerId, 0);
    // A playerId of 0 is also the id of the player's crowd, so this check is what shows that the
    // unit belongs to no living one.
    EXPECT_FALSE(world.IsAlive(world.Get<UnitComponent>(orphanUnit).parentEntity));
    EXPECT_EQ(s.engine.GetBehaviour<UnitController>(orphan)->_entity, orphanUnit);
    const Entity bareUnit = s.EntityOf(bare);
    EXPECT_TRUE(world.Get<UnitComponent>(bareUnit).parentEntity.IsNull());
    EXPECT_EQ(world.Get<UnitParentComponent>(crowds[1]).entities.size(), before);
    // Each passes through once.
    for (Entity unit : {orphanUnit, bareUnit}) EXPECT_FALSE(world.Has<NewObjectEvent>(unit));
}
