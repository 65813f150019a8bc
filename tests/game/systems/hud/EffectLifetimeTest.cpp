/*
 * Checks how short-lived and turning objects behave over time. Effects come in two forms: an
 * entity whose record pairs an object with a lifetime, counted down by the hud systems, and a
 * behaviour that removes the object it sits on. The entity tests step the systems with Run and
 * then call the engine's Frame(0), so that removed objects are really gone before they are looked
 * up. The behaviour tests need just the engine, whose own frames drive them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/systems/hud/HudWorld.h"
#include "game/behaviours/FXController.h"
#include "game/behaviours/Rotator.h"
#include "support/Near.h"

using namespace HudTest;

namespace {

// The frame (1-based) in which an effect of this lifetime is removed at 60 fps.
int FramesLived(float lifetime) {
    // Builds a fresh world for each lifetime, so the frame count starts from zero. The object must
    // exist for as long as the entity lives and be gone in the frame the entity goes.
    HudWorld h;
    ObjectRef fx = h.engine.CreateObject({.name = "FX"});
    Entity e = h.world.NewEntity();
    h.world.Get<Ecs::FXComponent>(e) = {fx, lifetime};
    for (int frame = 1; frame <= 1000; ++frame) {
        h.Run(1.0f / 60);
        h.engine.Frame(0);
        if (!e.IsAlive()) {
            EXPECT_FALSE(h.Exists(fx)) << "the entity went without its object";
            return frame;
        }
        EXPECT_TRUE(h.Exists(fx));
    }
    // No removal within 1000 frames. It matches no expected count, so the caller's check fails.
    return -1;
}

}  // namespace

TEST(FXSystem, AnEffectGoesInTheFirstFrameThatTakesItsLifetimeBelowZero) {
    // 0.51 s is 30.6 frames, so frame 31 is the first to go below zero. A lifetime of 0 goes below
    // it in frame 1.
    EXPECT_EQ(FramesLived(0.51f), 31);
    EXPECT_EQ(FramesLived(0.0f), 1);
}

TEST(FXSystem, AnEffectWhoseObjectIsAlreadyGoneStillLosesItsEntity) {
    HudWorld h;
    ObjectRef fx = h.engine.CreateObject({.name = "FX"});
    Entity e = h.world.NewEntity();
    h.world.Get<Ecs::FXComponent>(e) = {fx, 0.05f};
    h.engine.Destroy(fx);
    // Carries out the removal, so the object has truly gone before the lifetime starts to count.
    h.engine.Frame(0);
    // 0.05 s is three frames at 60 fps. The fourth takes the lifetime clearly below zero, whatever
    // the rounding.
    for (int i = 0; i < 4; ++i) h.Run(1.0f / 60);
    EXPECT_FALSE(e.IsAlive());
}

TEST(FXController, RemovesItsObjectAfterItsLifetime) {
    Platform::Engine engine;
    ObjectRef fx = engine.CreateObject({.name = "FX"});
    engine.AddBehaviour<Ecs::FXController>(fx);  // the default lifetime, 1.8 s
    const float dt = 1.0f / 64;                  // exact steps
    engine.Frame(dt);                            // starts here
    // Measured from the frame in which the behaviour starts, not from when it was added.
    const double started = engine.time.time;
    while (engine.scene.Exists(fx) && engine.time.time < 10) engine.Frame(dt);
    // Gone in the first frame at or past 1.8 s after its start.
    EXPECT_GE(engine.time.time - started, 1.8);
    // One frame earlier must still have been too soon. 1.8 s is 115.2 frames of 1/64 s, so the
    // object goes after 116 of them, at 1.8125 s.
    EXPECT_LT(engine.time.time - started - dt, 1.8);
}

TEST(Rotator, TurnsAQuarterTurnInThreeSecondsAboutItsForwardAxis) {
    Platform::Engine engine;
    ObjectRef o = engine.CreateObject({.name = "Pickup"});
    engine.AddBehaviour<Ecs::Rotator>(o);
    // 192 frames of 1/64 s make exactly 3 s, which is 30 degrees a second for a quarter turn.
    for (int i = 0; i < 192; ++i) engine.Frame(1.0f / 64);
    const Platform::Quat q = engine.scene.LocalRotation(o);
    // The x axis ending on y gives both the angle and the sense of the turn. The z axis staying in
    // place shows that it is the axis turned about.
    EXPECT_TRUE(TestSupport::Near(q * Vec3(1, 0, 0), Vec3(0, 1, 0), 1e-4f));
    EXPECT_TRUE(TestSupport::Near(q * Vec3(0, 0, 1), Vec3(0, 0, 1), 1e-4f));
}
