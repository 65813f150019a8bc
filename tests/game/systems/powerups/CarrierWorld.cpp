/*
 * Fills a test world with everything the two carrier systems read: a setup entity listing three
 * carrier templates and four pick-up templates, with the systems already in the pipeline.
 * AddPlayer and AddCarrier then add the entities that a test needs. Templates, names and tags are
 * matched by index, so the lists have to keep the same order.
 */
#include "game/systems/powerups/CarrierWorld.h"

#include "game/behaviours/NeutralPowerupController.h"
#include "game/behaviours/PowerupFXController.h"

namespace CarrierTest {

using namespace Platform;

Quat TemplateRotation() { return glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0)); }

// The references to the systems come from the pipeline as they are added, spawning first and then
// death, and let tests look at a system's own state. The name lists have initialisers in the
// class, so they are ready when the body loops over them.
CarrierWorld::CarrierWorld(std::uint64_t seed)
    : TestWorld({.seed = seed, .frame = kFrame}),
      spawn(systems.Add<Ecs::NeutralPowerupSpawnSystem>()),
      death(systems.Add<Ecs::PowerupMobDeathSystem>()) {
    setup = world.NewEntity();
    auto& game = world.Get<Ecs::GameSetupComponent>(setup);
    for (const std::string& name : carrierNames) {
        TemplateRef t = engine.CreateTemplate(name);
        engine.scene.SetLocalRotation(t.object, TemplateRotation());
        // The first child of the template, which AddCarrier relies on when it fetches child 0. Its
        // animator knows the one state that a killed carrier is expected to enter.
        const ObjectRef body = engine.CreateObject({.name = "Body", .parent = t.object});
        engine.scene.Get(body).Add(Animator{.states = {"Death"}});
        engine.AddBehaviour<Ecs::NeutralPowerupController>(t.object).animator = AnimatorRef{body};
        game.powerupParents.push_back(t);
    }
    // Paired with pickupNames by position: the tag tells a touching crowd what it got and also
    // names the telemetry counter.
    const char* tags[] = {"SpeedBoost", "ShieldBoost", "DamageBoost", "ChangeType"};
    for (std::size_t i = 0; i < pickupNames.size(); ++i) {
        TemplateRef t = engine.CreateTemplate(pickupNames[i]);
        engine.scene.SetLocalRotation(t.object, TemplateRotation());
        SceneObject& o = engine.scene.Get(t.object);
        o.tag = tags[i];
        // Starts disabled, so a new pick-up cannot be touched until its controller enables the
        // collider.
        o.Add(CapsuleCollider{.radius = 0.2f, .height = 0.5f, .enabled = false});
        engine.AddBehaviour<Ecs::PowerupFXController>(t.object);
        game.powerupObjects.push_back(t);
    }
}

Entity CarrierWorld::AddPlayer(Vec3 at) {
    const ObjectRef leader = engine.CreateObject({.name = "Player", .localPosition = at});
    const Entity e = world.NewEntity();
    world.Get<Ecs::PlayerTag>(e).sceneObject = leader;
    world.Get<Ecs::TransformComponent>(e).transform = TransformRef{leader};
    return e;
}

// Uses the first template for each carrier, since the tests that call it look at the death and not
// at the choice. The object is instantiated first because the base class's AddCarrier makes the
// entity from it; the qualified name is needed as this method hides that one.
Carrier CarrierWorld::AddCarrier(Vec3 at) {
    Carrier c;
    c.object = engine.Instantiate(Setup().powerupParents[0], {.position = at});
    c.body = engine.scene.Child(c.object, 0);
    c.entity = TestWorld::AddCarrier(c.object);
    return c;
}

}  // namespace CarrierTest
