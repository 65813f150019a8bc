// A fixture for the combat systems on the shared test world: units that fight
// (a controller, an animated model, health and damage), carriers and
// projectiles, as set-up and engagement detection leave them.
#pragma once

#include "support/Near.h"

#include <vector>

#include <gtest/gtest.h>

#include "game/components/Records.h"
#include "support/TestWorld.h"

namespace CombatTest {

using Platform::Entity;
using Platform::ObjectRef;
using Platform::TemplateRef;
using Platform::Vec3;

// A power of two, so that clock sums are exact.
constexpr float kFrame = 1.0f / 64;

struct CrowdDesc {
    int units = 1;
    int unitType = Ecs::kSword;
    int playerId = 1;
    bool player = false;  // carries PlayerTag, otherwise EnemyTag
    Vec3 at{0, 0, 0};
    int health = 5;  // of each unit
    int damage = 2;  // of each unit
};

struct Unit : TestSupport::Unit {
    ObjectRef model;
};

struct Crowd {
    Entity entity;
    ObjectRef leader;
    std::vector<Unit> units;
};

struct Carrier {
    Entity entity;
    ObjectRef object;
};

class CombatWorld : public TestSupport::TestWorld {
public:
    CombatWorld();

    // A leader with child 0 "Body" and its units standing on it, each with a
    // "Model" child holding the animator; linked to each other as set-up leaves them.
    Crowd AddCrowd(const CrowdDesc& desc);
    Carrier AddCarrier(Vec3 at, int health = 3);
    // A flying projectile at `at` heading along `heading`.
    Entity AddProjectile(Vec3 at, Vec3 heading, const Ecs::ProjectileComponent& values);

    // What engagement detection leaves on a unit that has this target in reach.
    void Target(const Unit& attacker, Entity target, float distance = 1, bool isNeutral = false);
    // An attack just started, as the attack timer leaves it.
    void Attack(const Unit& attacker, Entity target, float distance = 1, bool isNeutral = false);
    Entity Raise(const Ecs::DealDamageEvent& event) { return TestWorld::Raise(event); }

    Ecs::UnitComponent& UnitRecord(const Unit& unit) { return world.Get<Ecs::UnitComponent>(unit.entity); }
    int Health(const Unit& unit) { return world.Get<Ecs::HealthComponent>(unit.entity).health; }
    const Platform::Animator& Animator(const Unit& unit) { return *engine.scene.Get(unit.model).animator(); }

    TemplateRef shot, missShot, impact;
};

// Near equality of vectors, with both printed when they differ.
using TestSupport::Near;

}  // namespace CombatTest
