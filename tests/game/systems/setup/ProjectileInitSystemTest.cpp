/*
 * Creates an arrow under a crowd's unit, under a plain object or at the scene root, and checks
 * what the next two frames do to it. A shot made under a unit takes that crowd's id, while the
 * others keep the authored one. In each case it ends up without a parent at the same world
 * position and rotation. The scene runs one frame before the shot is made, because the maker is
 * looked up through crowd.entities.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "game/systems/setup/SetupScene.h"
#include "game/frame/Providers.h"

using namespace Platform;
using namespace Ecs;
using SetupTest::SetupScene;

TEST(ProjectileInitSystem, ShotTakesItsShootersIdAndFliesFreeFromWhereItWasMade) {
    enum class Maker { CrowdUnit, PlainObject, Nothing };
    struct Case {
        const char* name;
        Maker maker;
        int playerId;
    };
    // Lies outside the crowd ids 0 to 3, so a kept id cannot be mistaken for an assigned one.
    constexpr int kAuthored = 9;
    const Case cases[] = {
        {"fired by a unit of crowd 3", Maker::CrowdUnit, 3},
        {"made under an object that is no unit", Maker::PlainObject, kAuthored},
        {"made at the scene root", Maker::Nothing, kAuthored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupScene s;
        s.Start();
        s.Frame();
        Scene& scene = s.engine.scene;
        EcsWorld& world = s.World();

        // Stays null for Maker::Nothing, which puts the shot at the scene root.
        ObjectRef maker;
        if (c.maker == Maker::CrowdUnit) {
            const auto& crowd = world.Get<UnitParentComponent>(s.Crowds()[3]);
            ASSERT_EQ(crowd.playerId, 3);
            maker = world.Get<UnitComponent>(crowd.entities[0]).sceneObject;
            // The mirrored scale makes detaching harder: the shot's world pose must survive
            // leaving a parent that flips its x axis.
            scene.SetLocalScale(maker, Vec3(-1, 1, 1));  // a unit facing left
        } else if (c.maker == Maker::PlainObject) {
            maker = s.engine.CreateObject({.name = "Crate", .localPosition = Vec3(4, 1, 4)});
        }
        const Quat aim = glm::angleAxis(glm::radians(20.0f), Vec3(0, 1, 0));
        const ObjectRef shot =
            s.engine.Instantiate(s.arrowTemplate, {.parent = maker, .position = Vec3(2, 1, 3), .rotation = aim});
        s.engine.GetBehaviour<ProjectileProvider>(shot)->value.playerId = kAuthored;
        const Vec3 where = scene.WorldPosition(shot);
        const Quat facing = scene.WorldRotation(shot);

        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            s.Frame();
            const Entity projectile = s.EntityOf(shot);
            EXPECT_EQ(world.Get<ProjectileComponent>(projectile).playerId, c.playerId);
            EXPECT_TRUE(scene.Parent(shot).IsNull());
            const Vec3 now = scene.WorldPosition(shot);
            EXPECT_NEAR(glm::length(now - where), 0, 1e-4f);
            EXPECT_GT(std::abs(glm::dot(scene.WorldRotation(shot), facing)), 1 - 1e-5f);
            // It stays in the filter for its flight; later runs find nothing to do.
            EXPECT_TRUE(world.Has<NewObjectEvent>(projectile));
        }
    }
}
