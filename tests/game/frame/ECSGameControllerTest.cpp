/*
 * Drives the game controller through a real engine with small test scenes, from start through play
 * to teardown. The fixture carries a level from the menu into the game scene, and the tests then
 * look at the controller's world and systems directly. Scene changes, conversion of new objects
 * and invoked operations are checked after a further frame, so the order of Frame calls matters
 * throughout.
 */
#include <gtest/gtest.h>

#include "support/MinimalScenes.h"
#include "platform/conversion/Conversion.h"
#include "game/components/Records.h"
#include "game/frame/ECSGameController.h"

using namespace Platform;
using Ecs::ECSGameController;

namespace {

// Leaves every test with a controller that has started and run once, and a level object brought
// over from the menu.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Vibration is off for all tests; the restart test depends on it.
        settings.SetInt("Vibration", 0);
        TestScenes::RegisterStarterScenes(engine);
        engine.LoadSceneNow(TestScenes::kMenuScene);
        level = TestScenes::StartLevel(engine);
        engine.Frame(dt);  // the scene change happens at the end of this frame
        engine.Frame(dt);  // the controller starts and runs once
        controller = Find();
        ASSERT_NE(controller, nullptr);
    }
    // Searches the scene anew each time and returns null when no object has a controller, which is
    // how tests see that the game scene is gone.
    ECSGameController* Find() {
        for (ObjectRef ref : engine.scene.Objects())
            if (auto* c = engine.GetBehaviour<ECSGameController>(ref)) return c;
        return nullptr;
    }
    Entity EntityOf(ObjectRef ref) { return engine.GetBehaviour<ConvertToEntity>(ref)->ConvertedEntity(); }

    const float dt = 1.0f / 60;
    // Settings and haptics stand before the engine because it is given their addresses: members
    // are built in this order and destroyed in reverse, so both outlive it.
    MemorySettingsStore settings;
    RecordingHaptics haptics;
    Engine engine{EngineServices{.settings = &settings, .haptics = &haptics}};
    ObjectRef level;
    // Points into the loaded scene, so it must not be used once that scene has been unloaded.
    ECSGameController* controller = nullptr;
};

}  // namespace

TEST_F(ControllerTest, StartConvertsTheSceneAndTheCarriedLevel) {
    ASSERT_TRUE(controller->world);
    ASSERT_TRUE(controller->systems);
    EXPECT_EQ(engine.ActiveScene(), TestScenes::kGameScene);
    EcsWorld& world = *controller->world;
    Entity levelEntity = EntityOf(level);
    ASSERT_TRUE(levelEntity.IsAlive());
    EXPECT_TRUE(world.Has<Ecs::LevelControllerComponent>(levelEntity));
    EXPECT_FALSE(world.Has<Ecs::NewObjectEvent>(levelEntity));  // level set-up ran during Init
    EXPECT_FALSE(world.GetFilter(RecordMask::Of<Ecs::PlayerKillsComponent>(), {}).Empty());
    // The entity's record has to lead back to the same scene object it was converted from.
    EXPECT_EQ(world.Get<Ecs::LevelControllerComponent>(levelEntity).levelObject, level);
    EXPECT_FALSE(world.GetFilter(RecordMask::Of<Ecs::GameSetupComponent>(), {}).Empty());
    EXPECT_FALSE(world.GetFilter(RecordMask::Of<Ecs::CameraComponent>(), {}).Empty());
    EXPECT_EQ(controller->systems->NameAt(0), "Platform::EntityConversion");
}

TEST_F(ControllerTest, ObjectsInstantiatedDuringPlayBecomeEntitiesOnTheNextRun) {
    ObjectRef second = engine.Instantiate(engine.FindTemplate("Level"));
    // Instantiating alone does not convert; the next frame does. The new object's event is still
    // there after that frame, while the first level's was used up during start.
    EXPECT_FALSE(engine.GetBehaviour<ConvertToEntity>(second)->IsConverted());
    engine.Frame(dt);
    EXPECT_TRUE(controller->world->Has<Ecs::NewObjectEvent>(EntityOf(second)));
}

TEST_F(ControllerTest, AfterDestroySystemsNothingRunsAndUnloadTearsNothingDown) {
    // Fetched before the teardown so that the old handle can be tested against a world that no
    // longer exists.
    Entity levelEntity = EntityOf(level);
    controller->DestroySystems();
    EXPECT_TRUE(controller->isSystemsDestroyed);
    EXPECT_FALSE(controller->world);
    EXPECT_FALSE(controller->systems);
    EXPECT_FALSE(levelEntity.IsAlive());  // the world went with the pipeline

    ObjectRef late = engine.Instantiate(engine.FindTemplate("Level"));
    // Several frames rule out a conversion that is merely late.
    for (int i = 0; i < 5; ++i) engine.Frame(dt);
    EXPECT_FALSE(engine.GetBehaviour<ConvertToEntity>(late)->IsConverted());

    // Unloading the scene after the systems are already destroyed has to work without a second
    // teardown.
    engine.LoadScene(TestScenes::kMenuScene);
    engine.Frame(dt);
    EXPECT_EQ(engine.ActiveScene(), TestScenes::kMenuScene);
    EXPECT_EQ(Find(), nullptr);
}

TEST_F(ControllerTest, RestartPlaysSelectionEvenWithVibrationOffAndUnloadTearsDownOnce) {
    Entity levelEntity = EntityOf(level);
    // The id is saved because the controller, and the world it holds, are gone by the time the
    // lookup below needs it.
    const std::uint32_t worldId = controller->world->Id();
    // Drops whatever was played during set-up, so the comparison sees only what Restart plays.
    haptics.Clear();
    controller->Restart();
    EXPECT_EQ(haptics.Played(), (std::vector<HapticPattern>{HapticPattern::Selection}));
    engine.Frame(dt);
    EXPECT_EQ(engine.ActiveScene(), TestScenes::kMenuScene);
    EXPECT_EQ(Find(), nullptr);
    EXPECT_EQ(EcsWorld::Find(worldId), nullptr);
    EXPECT_FALSE(levelEntity.IsAlive());
    EXPECT_TRUE(engine.scene.Exists(level));  // kept alive; the level's end removes it
}

TEST_F(ControllerTest, OperationsAreReachableByName) {
    // The host is kept so that the controller can be looked up again after the frame.
    ObjectRef host = controller->object();
    engine.Invoke(controller->self(), "DestroySystems", 0);
    // An unknown name is refused at the call itself, not when the invocation would come due.
    EXPECT_THROW(engine.Invoke(controller->self(), "Pause", 0), std::logic_error);
    engine.Frame(dt);
    EXPECT_TRUE(engine.GetBehaviour<ECSGameController>(host)->isSystemsDestroyed);
}

TEST_F(ControllerTest, ThePipelineRunsTheConversionThenTheThirtyThreeSystemsInOrder) {
    const char* expected[] = {
        "LevelInitSystem",
        "UnitInitSystem",
        "UnitParentInitSystem",
        "ProjectileInitSystem",
        "InitDelaySystem",
        "NeutralPowerupSpawnSystem",
        "UnitDoubleDamageSystem",
        "UnitShieldSystem",
        "UnitBoostSystem",
        "SwordBoostSystem",
        "CheckClosePlayersSystem",
        "SwordAdditionalDamageSystem",
        "UnitAnimatorSystem",
        "NewUnitAttackSystem",
        "DealDamageSystem",
        "PlayerControllerSystem",
        "NewEnemyControllerSystem",
        "NeutralControllerSystem",
        "CameraFollowSystem",
        "CameraLookAtSystem",
        "UnitAddSystem",
        "UnitParentColliderSystem",
        "UnitColumnSystem",
        "DeathSystem",
        "PlayerKillCountSystem",
        "PowerupMobDeathSystem",
        "ShotProjectileSystem",
        "ImpactProjectileSystem",
        "ProjectileMoveSystem",
        "UISystem",
        "FXSystem",
        "WinLoseSystem",
        "ChangeUnitTypeSystem",
    };
    // Conversion takes position 0, so 33 names make a count of 34. A wrong count stops here,
    // before the loop asks for positions that may not exist.
    ASSERT_EQ(controller->systems->Count(), 1 + std::size(expected));
    // Names are shifted by one: entry 0, LevelInitSystem, is expected at position 1, and the last
    // entry at 33.
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(controller->systems->NameAt(i + 1), std::string("Ecs::") + expected[i]) << "at " << i + 1;
}
