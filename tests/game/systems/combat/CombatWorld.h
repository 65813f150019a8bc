// A fixture for the combat systems: crowds, units, carriers and projectiles
// made straight from their records, as set-up and engagement detection leave
// them, and a pipeline of only the systems a test adds, run by hand with a
// chosen frame time. Records in, records out.
#pragma once

#include "support/Near.h"

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/ecs/EcsSystems.h"
#include "platform/ecs/EcsWorld.h"
#include "game/components/Records.h"
#include "platform/scene/Engine.h"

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
    bool player = false;  // carries PlayerTag
    Vec3 at{0, 0, 0};
    int health = 5;       // of each unit
    int damage = 2;       // of each unit
};

struct Unit {
    Entity entity;
    ObjectRef object, model;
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

class CombatWorld {
public:
    CombatWorld();
    CombatWorld(const CombatWorld&) = delete;
    CombatWorld& operator=(const CombatWorld&) = delete;

    template <class System>
    System& Add() {
        return systems.Add<System>();
    }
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
    Entity Raise(const Ecs::DealDamageEvent& event);

    // Runs the added systems once with this frame time (initialising them first).
    void Run(float dt = kFrame);
    // Engine frames with no pipeline: delayed deaths and removals come due.
    void Wait(float seconds);

    template <class T>
    std::vector<Entity> All() {
        std::vector<Entity> out;
        for (Entity e : world.GetFilter(Platform::RecordMask::Of<T>(), {})) out.push_back(e);
        return out;
    }
    template <class T>
    std::vector<T> Records() {
        std::vector<T> out;
        for (Entity e : All<T>()) out.push_back(world.Get<T>(e));
        return out;
    }
    Ecs::UnitComponent& UnitRecord(const Unit& unit) { return world.Get<Ecs::UnitComponent>(unit.entity); }
    int Health(const Unit& unit) { return world.Get<Ecs::HealthComponent>(unit.entity).health; }
    const Platform::Animator& Animator(const Unit& unit) { return *engine.scene.Get(unit.model).animator; }
    // Children of `parent` with this name, in order.
    std::vector<ObjectRef> Children(ObjectRef parent, const std::string& name) const;
    std::vector<ObjectRef> Roots(const std::string& name) const;

    Platform::RecordingLog log;
    Platform::Engine engine;
    Platform::EcsWorld world;
    Platform::EcsSystems systems;
    TemplateRef shot, missShot, impact;
};

// Near equality of vectors, with both printed when they differ.
using TestSupport::Near;

}  // namespace CombatTest
