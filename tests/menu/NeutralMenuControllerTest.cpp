/*
 * Checks how NeutralMenuController keeps a soldier inside a box on the x and z axes. One test puts
 * the soldier outside and looks at the correction made in a single frame; the other lets it walk
 * for two simulated minutes and checks its position after each frame.
 */
#include <gtest/gtest.h>

#include "menu/NeutralMenuController.h"
#include "platform/scene/Engine.h"

using Platform::Vec3;

TEST(NeutralMenuController, ASoldierPushedPastABoundIsPutBackAndTurnsAtOnce) {
    Platform::Engine engine;
    auto soldier = engine.CreateObject({.name = "Soldier", .localPosition = Vec3(0, 0.2f, -4)});
    auto& walker = engine.AddBehaviour<Ecs::NeutralMenuController>(soldier);
    engine.Frame(0.02f);  // starts and takes its first step
    // Ten lies outside the 3 to 6 checked below, so a timer in that range must have been set anew.
    // The zero direction does the same for the turn.
    walker.timer = 10;
    walker.direction = Vec3(0);
    engine.scene.SetLocalPosition(soldier, Vec3(2.5f, 0.2f, -7));
    engine.Frame(0.02f);
    // Both axes are corrected in the same frame: x from 2.5 to 1.5 and z from -7 to -6, while y
    // keeps its 0.2.
    EXPECT_EQ(engine.scene.WorldPosition(soldier), Vec3(1.5f, 0.2f, -6));
    EXPECT_GE(walker.timer, 3.0f);
    EXPECT_LE(walker.timer, 6.0f);
    EXPECT_NE(walker.direction, Vec3(0));
    EXPECT_EQ(walker.direction.y, 0);
}

TEST(NeutralMenuController, WanderingStaysInsideTheBox) {
    Platform::Engine engine(Platform::EngineServices{}, 11);
    auto soldier = engine.CreateObject({.name = "Soldier", .localPosition = Vec3(0, 0, -4)});
    engine.AddBehaviour<Ecs::NeutralMenuController>(soldier);
    float minX = 0, maxX = 0;
    for (int i = 0; i < 60 * 120; ++i) {
        engine.Frame(1.0f / 60);
        const Vec3 p = engine.scene.WorldPosition(soldier);
        ASSERT_GE(p.x, -1.6f);
        ASSERT_LE(p.x, 1.5f);
        ASSERT_GE(p.z, -6.0f);
        ASSERT_LE(p.z, -2.3f);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    }
    EXPECT_GT(maxX - minX, 0.5f);  // it does wander
}
