/*
 * Builds the entities and scene objects the combat tests fight with, on top of the shared test
 * world. AddCrowd lets the base class make the leader and units, then equips each unit with a
 * model, a controller and combat values; the shot templates made in the constructor are handed to
 * those units. Target and Attack put a unit into the state a test wants to start from, so the test
 * can skip the systems that would lead there.
 */
#include "game/systems/combat/CombatWorld.h"

#include "game/behaviours/UnitController.h"

namespace CombatTest {

using namespace Platform;

CombatWorld::CombatWorld() : TestWorld({.frame = kFrame}) {
    shot = engine.CreateTemplate("Shot");
    missShot = engine.CreateTemplate("MissShot");
    impact = engine.CreateTemplate("Impact");
    // Rotated, so a test can tell the template's rotation from an upright copy.
    engine.scene.SetLocalRotation(impact.object, glm::angleAxis(glm::radians(45.0f), Vec3(0, 1, 0)));
}

Crowd CombatWorld::AddCrowd(const CrowdDesc& desc) {
    TestSupport::Crowd built = AddLeader({.units = desc.units,
                                          .unitType = desc.unitType,
                                          .playerId = desc.playerId,
                                          .player = desc.player,
                                          .at = desc.at,
                                          .unitEntities = true});
    Crowd c{built.entity, built.leader, {}};
    for (int i = 0; i < desc.units; ++i) {
        Unit u{AddUnit(built)};
        u.model = engine.CreateObject({.name = "Model", .parent = u.object});
        engine.scene.Get(u.model).Add(Platform::Animator{.states = {"Jump", "Attack", "Death"}});
        auto& controller = engine.AddBehaviour<Ecs::UnitController>(u.object);
        // The controller knows its unit and its leader through these two links; when the object is
        // destroyed, it takes the unit off that leader's list.
        controller._entity = u.entity;
        controller._parentEntity = c.entity;
        controller.playerId = desc.playerId;
        auto& unit = world.Get<Ecs::UnitComponent>(u.entity);
        unit.unitController = controller.self();
        unit.shotObject = shot;
        unit.missShotObject = missShot;
        unit.animator = AnimatorRef{u.model};
        unit.timer = 0.5f;
        unit.time = 0.5f;
        unit.attackCooldown = 1;
        world.Get<Ecs::DamageComponent>(u.entity) = {desc.damage, 1.0f};
        world.Get<Ecs::HealthComponent>(u.entity).health = desc.health;
        c.units.push_back(u);
    }
    return c;
}

Carrier CombatWorld::AddCarrier(Vec3 at, int health) {
    Carrier c;
    c.object = engine.CreateObject({.name = "Carrier", .localPosition = at});
    // Qualified, because this class's own AddCarrier hides the one in the base.
    c.entity = TestWorld::AddCarrier(c.object, health);
    return c;
}

Entity CombatWorld::AddProjectile(Vec3 at, Vec3 heading, const Ecs::ProjectileComponent& values) {
    const ObjectRef object = engine.CreateObject({.name = "Projectile", .localPosition = at});
    // LookAt takes a point, not a direction, so the heading is added to the position: from (1, 0,
    // 0) with heading (0, 0, 2) it looks at (1, 0, 2).
    engine.scene.LookAt(object, at + heading);
    const Entity e = world.NewEntity();
    auto& p = world.Get<Ecs::ProjectileComponent>(e);
    p = values;
    // Set after the copy, which would otherwise overwrite it with the transform held in values.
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

}  // namespace CombatTest
