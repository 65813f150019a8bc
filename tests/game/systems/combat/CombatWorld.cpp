#include "game/systems/combat/CombatWorld.h"

#include <string>

#include "game/behaviours/UnitController.h"

namespace CombatTest {

using namespace Platform;

CombatWorld::CombatWorld() : engine(EngineServices{.log = &log}), systems(world, &engine) {
    shot = engine.CreateTemplate("Shot");
    missShot = engine.CreateTemplate("MissShot");
    impact = engine.CreateTemplate("Impact");
    // Rotated, so a test can tell the template's rotation from an upright copy.
    engine.scene.SetLocalRotation(impact.object, glm::angleAxis(glm::radians(45.0f), Vec3(0, 1, 0)));
}

Crowd CombatWorld::AddCrowd(const CrowdDesc& desc) {
    Crowd c;
    c.leader = engine.CreateObject({.name = desc.player ? "Player" : "Rival", .localPosition = desc.at});
    engine.CreateObject({.name = "Body", .parent = c.leader});
    c.entity = world.NewEntity();
    auto& crowd = world.Get<Ecs::UnitParentComponent>(c.entity);
    crowd.transform = TransformRef{c.leader};
    crowd.unitType = desc.unitType;
    crowd.playerId = desc.playerId;
    crowd.unitsCount = desc.units;
    world.Get<Ecs::TransformComponent>(c.entity).transform = TransformRef{c.leader};
    if (desc.player) world.Get<Ecs::PlayerTag>(c.entity).sceneObject = c.leader;

    for (int i = 0; i < desc.units; ++i) {
        Unit u;
        u.object = engine.CreateObject({.name = "Unit", .parent = c.leader});
        u.model = engine.CreateObject({.name = "Model", .parent = u.object});
        engine.scene.Get(u.model).animator = Platform::Animator{.states = {"Jump", "Attack", "Death"}};
        u.entity = world.NewEntity();
        auto& controller = engine.AddBehaviour<Ecs::UnitController>(u.object);
        controller._entity = u.entity;
        controller._parentEntity = c.entity;
        controller.playerId = desc.playerId;
        auto& unit = world.Get<Ecs::UnitComponent>(u.entity);
        unit.parentEntity = c.entity;
        unit.unitController = controller.self();
        unit.sceneObject = u.object;
        unit.shotObject = shot;
        unit.missShotObject = missShot;
        unit.transform = TransformRef{u.object};
        unit.animator = AnimatorRef{u.model};
        unit.unitType = desc.unitType;
        unit.playerId = desc.playerId;
        unit.timer = 0.5f;
        unit.time = 0.5f;
        unit.attackCooldown = 1;
        world.Get<Ecs::DamageComponent>(u.entity) = {desc.damage, 1.0f};
        world.Get<Ecs::HealthComponent>(u.entity).health = desc.health;
        crowd.entities.push_back(u.entity);
        c.units.push_back(u);
    }
    return c;
}

Carrier CombatWorld::AddCarrier(Vec3 at, int health) {
    Carrier c;
    c.object = engine.CreateObject({.name = "Carrier", .localPosition = at});
    c.entity = world.NewEntity();
    world.Get<Ecs::NeutralTag>(c.entity).sceneObject = c.object;
    world.Get<Ecs::TransformComponent>(c.entity).transform = TransformRef{c.object};
    world.Get<Ecs::HealthComponent>(c.entity).health = health;
    return c;
}

Entity CombatWorld::AddProjectile(Vec3 at, Vec3 heading, const Ecs::ProjectileComponent& values) {
    const ObjectRef object = engine.CreateObject({.name = "Projectile", .localPosition = at});
    engine.scene.LookAt(object, at + heading);
    const Entity e = world.NewEntity();
    auto& p = world.Get<Ecs::ProjectileComponent>(e);
    p = values;
    p.transform = TransformRef{object};
    world.Get<Ecs::NewObjectEvent>(e);
    return e;
}

void CombatWorld::Target(const Unit& attacker, Entity target, float distance, bool isNeutral) {
    world.Get<Ecs::AttackState>(attacker.entity) = {target, distance, isNeutral};
}

void CombatWorld::Attack(const Unit& attacker, Entity target, float distance, bool isNeutral) {
    world.Get<Ecs::AttackEvent>(attacker.entity) = {target, distance, isNeutral};
}

Entity CombatWorld::Raise(const Ecs::DealDamageEvent& event) {
    const Entity e = world.NewEntity();
    world.Get<Ecs::DealDamageEvent>(e) = event;
    return e;
}

void CombatWorld::Run(float dt) {
    engine.time.deltaTime = dt;
    if (!systems.IsInitialised()) systems.Init();
    systems.Run();
}

void CombatWorld::Wait(float seconds) {
    const double until = engine.time.time + seconds;
    while (engine.time.time < until) engine.Frame(kFrame);
}

std::vector<ObjectRef> CombatWorld::Children(ObjectRef parent, const std::string& name) const {
    std::vector<ObjectRef> out;
    for (std::size_t i = 0; i < engine.scene.ChildCount(parent); ++i)
        if (engine.scene.Get(engine.scene.Child(parent, i)).name == name) out.push_back(engine.scene.Child(parent, i));
    return out;
}

std::vector<ObjectRef> CombatWorld::Roots(const std::string& name) const {
    std::vector<ObjectRef> out;
    for (ObjectRef ref : engine.scene.Objects()) {
        const SceneObject& o = engine.scene.Get(ref);
        if (!o.isTemplate && o.parent.IsNull() && o.name == name) out.push_back(ref);
    }
    return out;
}


}  // namespace CombatTest
