/*
 * Follows a projectile through three systems, each run in a small combat world: the shot is
 * created from an event on the unit, flies until its lifetime is used up, or bursts once it
 * carries an impact event. The tests place the records a system reads, run it, then check both the
 * entities and the scene objects. The two do not end together: an entity is gone right after the
 * run, while its object can still be read until the engine's next frame. That is why object
 * references are fetched before the run and Frame(0) is called before checking that an object has
 * gone.
 */
#include <gtest/gtest.h>

#include "game/systems/combat/CombatWorld.h"
#include "game/systems/combat/ImpactProjectileSystem.h"
#include "game/systems/combat/ProjectileMoveSystem.h"
#include "game/systems/combat/ShotProjectileSystem.h"

using namespace Platform;
using namespace Ecs;
using namespace CombatTest;

// The event's flag picks the template, and the unit must get one child of that name and none of
// the other. The unit stands at (1.5, 0, 2) in the world: the crowd's position plus its own local
// offset.
TEST(ShotProjectileSystem, TheShotLeavesFromAboveItsUnitTurnedTowardsTheAimPoint) {
    for (const bool missed : {false, true}) {
        SCOPED_TRACE(missed ? "missed" : "landed");
        CombatWorld w;
        w.Add<ShotProjectileSystem>();
        const Crowd crowd = w.AddCrowd({.playerId = 1, .at = Vec3(1, 0, 2)});
        const Unit& unit = crowd.units[0];
        Scene& scene = w.engine.scene;
        scene.SetLocalPosition(unit.object, Vec3(0.5f, 0, 0));
        // A squashed unit shows that the lift is in the unit's own frame.
        scene.SetLocalScale(unit.object, Vec3(1, 2, 1));
        const Vec3 aim(4, 0.18f, 6);
        w.world.Get<ShotProjectileEvent>(unit.entity) = {aim, missed};

        w.Run();

        EXPECT_TRUE(w.Children(unit.object, missed ? "Shot" : "MissShot").empty());
        const auto shots = w.Children(unit.object, missed ? "MissShot" : "Shot");
        ASSERT_EQ(shots.size(), 1u);
        const ObjectRef shot = shots[0];
        // The local lift of 0.2 becomes 0.4 in the world under the unit's vertical scale of 2. A
        // lift added in world space would fail one of these two checks.
        EXPECT_TRUE(Near(scene.LocalPosition(shot), Vec3(0, 0.2f, 0)));
        EXPECT_TRUE(Near(scene.WorldPosition(shot), Vec3(1.5f, 0.4f, 2)));
        // The direction is measured from the raised shot, not from the unit's feet, so the shot
        // points slightly downwards at the aim.
        EXPECT_TRUE(Near(scene.Forward(shot), glm::normalize(aim - scene.WorldPosition(shot))));
        EXPECT_FALSE(w.world.Has<ShotProjectileEvent>(unit.entity));
        // A missed shot counts as a shot too.
        EXPECT_EQ(w.engine.telemetry.Get("shots"), 1);
    }
}

// The lifetime is tested before the move. Starting from 0.3, three moves leave 0.175, 0.05 and
// -0.075, and the fourth run ends the flight. Starting from 0.5, four moves leave exactly 0, which
// already counts as used up.
TEST(ProjectileMoveSystem, AProjectileFliesStraightOnPastItsAimUntilItsTimeIsFoundUsedUp) {
    struct Case {
        float lifeTime;
        int moves;  // frames of flight before the one that ends it
    };
    // 1/8 s frames: a flight time that is not a whole number of frames flies
    // one frame more than it has left.
    const Case cases[] = {{0, 0}, {0.5f, 4}, {0.3f, 3}};
    // A power of two, so 0.5 counts down to exactly zero without rounding.
    constexpr float dt = 0.125f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lifeTime " << c.lifeTime);
        CombatWorld w;
        w.Add<ProjectileMoveSystem>();
        const Vec3 start(1, 0.2f, 0);
        const Vec3 heading = glm::normalize(Vec3(3, -0.1f, 4));
        const Entity projectile = w.AddProjectile(
            start, heading, {.speed = 4, .radius = 0.25f, .lifeTime = c.lifeTime, .impactEffect = w.impact});
        // Taken while the entity lives, because its component cannot be read once the entity has
        // gone.
        const ObjectRef object = w.world.Get<ProjectileComponent>(projectile).transform.object;

        int moves = 0;
        while (w.world.IsAlive(projectile)) {
            // Also bounds the loop: a projectile that does not expire fails here instead of
            // spinning forever.
            ASSERT_LE(moves, c.moves);
            w.Run(dt);
            if (!w.world.IsAlive(projectile)) break;
            ++moves;
            // Straight on along the heading it was given: nothing stops it at the
            // point it was aimed at.
            EXPECT_TRUE(Near(w.engine.scene.WorldPosition(object), start + heading * (4 * dt * moves), 1e-4f));
        }
        EXPECT_EQ(moves, c.moves);
        // The run that ends the flight must not move the object. At speed 4 one extra step would
        // show as 0.5.
        EXPECT_TRUE(Near(w.engine.scene.WorldPosition(object), start + heading * (4 * dt * moves), 1e-4f));
        w.engine.Frame(0);
        EXPECT_FALSE(w.engine.scene.Exists(object));
        // Running out of time is no impact.
        EXPECT_TRUE(w.Roots("Impact").empty());
    }
}

// The impact system is added before the move system, so the marked projectile is gone before
// movement is applied. In the other order it would burst one step further on.
TEST(ImpactProjectileSystem, AMarkedProjectileBurstsWhereItIsAndNeverMovesAgain) {
    CombatWorld w;
    w.Add<ImpactProjectileSystem>();
    w.Add<ProjectileMoveSystem>();
    const Vec3 at(2, 0.3f, -1);
    // A lifetime of 1 is far longer than the single frame run here, so neither projectile can end
    // by running out of time.
    const ProjectileComponent values{.speed = 4, .radius = 0.25f, .lifeTime = 1, .impactEffect = w.impact};
    const Entity hit = w.AddProjectile(at, Vec3(1, 0, 0), values);
    // Same place, heading and values as the first, so the event is the one difference between
    // them.
    const Entity flying = w.AddProjectile(at, Vec3(1, 0, 0), values);
    const ObjectRef hitObject = w.world.Get<ProjectileComponent>(hit).transform.object;
    const ObjectRef flyingObject = w.world.Get<ProjectileComponent>(flying).transform.object;
    w.world.Get<ImpactProjectileEvent>(hit);

    w.Run();

    EXPECT_FALSE(w.world.IsAlive(hit));
    const auto effects = w.Roots("Impact");
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_TRUE(Near(w.engine.scene.WorldPosition(effects[0]), at));
    // Upright, whatever the template's own rotation.
    EXPECT_EQ(w.engine.scene.WorldRotation(effects[0]), IdentityRotation());
    EXPECT_TRUE(Near(w.engine.scene.WorldPosition(hitObject), at));
    // The other flies on.
    EXPECT_TRUE(w.world.IsAlive(flying));
    // One frame at speed 4 is 4 / 64 = 0.0625 along x.
    EXPECT_TRUE(Near(w.engine.scene.WorldPosition(flyingObject), at + Vec3(4 * kFrame, 0, 0)));

    w.engine.Frame(0);
    EXPECT_FALSE(w.engine.scene.Exists(hitObject));
    EXPECT_TRUE(w.engine.scene.Exists(flyingObject));
}
