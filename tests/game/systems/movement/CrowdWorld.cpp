/*
 * Builds crowds, effect templates, camera rigs and contacts in code for the movement tests. The
 * constructor makes the templates and the setup record before any crowd, because AddCrowd's
 * trigger controllers look their effects up by name. AddCrowd takes a leader from the shared
 * world, hangs the trigger and circle under its body, and points the crowd's records and
 * controllers at those objects. Contacts are handed straight to the engine, so the colliders can
 * stay disabled. CompleteGameScene does similar work for a SetupScene, with the camera records on
 * providers.
 */
#include "game/systems/movement/CrowdWorld.h"

#include <stdexcept>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "platform/conversion/Conversion.h"
#include "game/behaviours/TriggerController.h"
#include "game/behaviours/UnitController.h"
#include "game/behaviours/UnitParentController.h"
#include "game/frame/Providers.h"
#include "game/systems/setup/SetupScene.h"

namespace CrowdTest {

using namespace Platform;

namespace {

// GLM takes radians, hence the conversion. A positive angle turns +z towards +x: Yaw(90) takes (0,
// 0, 1) to (1, 0, 0).
Quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), Vec3(0, 1, 0)); }

// Callers may drop the returned reference, since the engine can find the template again by its
// name.
TemplateRef RotatedTemplate(Engine& engine, const std::string& name) {
    TemplateRef t = engine.CreateTemplate(name);
    engine.scene.SetLocalRotation(t.object, EffectTemplateRotation());
    return t;
}

// The three templates must exist before this runs. Note that the double-damage effect is
// registered as "TakeDamage".
void SetPickupEffects(Ecs::TriggerController& trigger, Engine& engine) {
    trigger.takeSpeedFX = engine.FindTemplate("TakeSpeed");
    trigger.takeShieldFX = engine.FindTemplate("TakeShield");
    trigger.takeDoubleDamageFX = engine.FindTemplate("TakeDamage");
}

}  // namespace

Quat UnitTemplateRotation() { return Yaw(90); }
Quat EffectTemplateRotation() { return Yaw(45); }
Quat LeaderRotation() { return Yaw(30); }
// No axis is zero, so a unit left at its template's place can be told from one reset to the
// leader's origin.
Vec3 UnitTemplatePosition() { return Vec3(0.3f, 0.05f, -0.2f); }

CrowdWorld::CrowdWorld() : TestWorld({.frame = kFrame}) {
    // Templates are pushed in type order, so a unit type is also its index in unitTemplates.
    for (int type = 0; type < 3; ++type) {
        TemplateRef t = engine.CreateTemplate("Unit" + std::to_string(type));
        engine.scene.SetLocalPosition(t.object, UnitTemplatePosition());
        engine.scene.SetLocalRotation(t.object, UnitTemplateRotation());
        engine.AddBehaviour<Ecs::UnitController>(t.object);
        unitTemplates.push_back(t);
    }
    plusOne = RotatedTemplate(engine, "PlusOne");
    killEffect = RotatedTemplate(engine, "KillEffect");
    takeSpeed = RotatedTemplate(engine, "TakeSpeed");
    takeShield = RotatedTemplate(engine, "TakeShield");
    takeDamage = RotatedTemplate(engine, "TakeDamage");

    game = world.NewEntity();
    auto& setup = world.Get<Ecs::GameSetupComponent>(game);
    setup.units = unitTemplates;
    setup.plusOneFXTemplate = plusOne;
    setup.killPlayerFXTemplate = killEffect;
    setup.vibration = 1;
}

Crowd CrowdWorld::AddCrowd(const CrowdDesc& desc) {
    Scene& scene = engine.scene;
    TestSupport::Crowd built = AddLeader({.units = desc.units,
                                          .unitType = desc.unitType,
                                          .playerId = desc.playerId,
                                          .player = desc.player,
                                          .at = desc.at});
    Crowd c{built.entity, built.leader, built.body};
    // With the leader turned, leader-local and world coordinates differ, and a test that mixes
    // them up fails.
    scene.SetLocalRotation(c.leader, LeaderRotation());
    // Leader and trigger carry this tag whatever desc.player says, so the tag does not tell the
    // player's crowd from a rival's.
    scene.Get(c.leader).tag = "Player";
    // The formation test relies on this 0.5: a crowd of unknown type must still have it after a
    // run.
    scene.Get(c.leader).Add(CapsuleCollider{.radius = 0.5f, .enabled = false});
    c.trigger = engine.CreateObject({.name = "Trigger", .parent = c.body, .tag = "Player"});
    scene.Get(c.trigger).Add(SphereCollider{.radius = 0.5f, .enabled = false, .isTrigger = true});
    c.circle = engine.CreateObject({.name = "Circle", .parent = c.body});
    scene.Get(c.circle).Add(LineRenderer{});
    // Label and row have no parent, so destroying the leader does not take them along; elimination
    // has to remove them separately.
    c.label = engine.CreateObject({.name = "Label"});
    c.row = engine.CreateObject({.name = "Row"});
    for (int i = 0; i < desc.units; ++i) AddUnit(built);

    // Filled by position: leader capsule, trigger sphere, circle line. The objects and their
    // colliders have to exist by now.
    world.Get<Ecs::ColliderComponent>(c.entity) = {CapsuleColliderRef{c.leader}, SphereColliderRef{c.trigger},
                                                   LineRendererRef{c.circle}};
    auto& text = world.Get<Ecs::TextComponent>(c.entity);
    text.textObject = c.label;
    text.boardObject = c.row;
    text.playerId = desc.playerId;
    if (desc.changed) world.Get<Ecs::UnitsChangedEvent>(c.entity).playerId = desc.killerId;

    // Wired as the crowd's start and initialisation leave them.
    auto& controller = engine.AddBehaviour<Ecs::UnitParentController>(c.leader);
    controller._trigger = SphereColliderRef{c.trigger};
    controller._collider = CapsuleColliderRef{c.leader};
    controller._entity = c.entity;
    auto& trigger = engine.AddBehaviour<Ecs::TriggerController>(c.trigger);
    // The trigger's controller is given no entity here, only a link to the leader's controller,
    // which holds it.
    trigger.parent = controller.self();
    SetPickupEffects(trigger, engine);
    return c;
}

CameraRig CrowdWorld::AddCameraRig(Vec3 at) {
    CameraRig rig;
    rig.parent = engine.CreateObject({.name = "CameraParent", .localPosition = at});
    // The offset is local to the parent: with the parent at (1, 0, 2) the camera stands at (1,
    // 3.4, -1).
    rig.camera = engine.CreateObject({.name = "Camera", .parent = rig.parent, .localPosition = Vec3(0, 3.4f, -3)});
    world.Get<Ecs::CameraParentComponent>(world.NewEntity()).transform = TransformRef{rig.parent};
    world.Get<Ecs::CameraComponent>(world.NewEntity()).transform = TransformRef{rig.camera};
    return rig;
}

// Adds a bare child only. The crowd's unitsCount and its change event are left alone, so a test
// that wants a new layout must see to the event itself.
ObjectRef CrowdWorld::AddUnitTo(const Crowd& crowd) {
    return engine.CreateObject({.name = "Unit", .parent = crowd.leader});
}

ObjectRef CrowdWorld::AddObject(const std::string& tag, Vec3 at) {
    return engine.CreateObject({.name = tag, .localPosition = at, .tag = tag});
}

CameraRig CompleteGameScene(SetupTest::SetupScene& s) {
    Engine& engine = s.engine;
    s.Setup().plusOneFXTemplate = RotatedTemplate(engine, "PlusOne");
    s.Setup().killPlayerFXTemplate = RotatedTemplate(engine, "KillEffect");
    // These three are kept only by name, for the lookups in the loop below, so they must come
    // before it.
    RotatedTemplate(engine, "TakeSpeed");
    RotatedTemplate(engine, "TakeShield");
    RotatedTemplate(engine, "TakeDamage");
    for (TemplateRef leader : s.leaderTemplates)
        SetPickupEffects(*engine.GetBehaviour<Ecs::TriggerController>(TriggerOf(engine, leader.object)), engine);

    CameraRig rig;
    rig.parent = TestSupport::ConvertedObject(engine, {.name = "CameraParent"});
    // The records sit on providers, which the conversion turns into entities, so this must happen
    // before the scene starts.
    engine.AddBehaviour<Ecs::CameraParentProvider>(rig.parent).value.transform = TransformRef{rig.parent};
    rig.camera = TestSupport::ConvertedObject(
        engine, {.name = "Camera", .parent = rig.parent, .localPosition = Vec3(0, 3.4f, -3)});
    engine.AddBehaviour<Ecs::CameraProvider>(rig.camera).value.transform = TransformRef{rig.camera};
    return rig;
}

ObjectRef TriggerOf(Engine& engine, ObjectRef leader) {
    const ObjectRef trigger = engine.scene.FindPath(leader, "Body/Trigger");
    // Stops a badly built leader here, before a contact is delivered to a null object.
    if (trigger.IsNull()) throw std::logic_error("leader has no Body/Trigger");
    return trigger;
}

// Tag and layer are read from the touching object, so it must be tagged before the contact.
void Touch(Engine& engine, ObjectRef leader, ObjectRef other) {
    const SceneObject& o = engine.scene.Get(other);
    engine.DeliverTriggerEnter(
        {.self = TriggerOf(engine, leader), .other = other, .otherTag = o.tag, .otherLayer = o.layer});
}

// Unlike Touch, this reports to the leader itself, with the caller's tag in place of the object's
// own and the layer fixed to "Default".
void TouchLeader(Engine& engine, ObjectRef leader, ObjectRef other, const std::string& tag) {
    engine.DeliverTriggerEnter({.self = leader, .other = other, .otherTag = tag, .otherLayer = "Default"});
}

void LeaveLeader(Engine& engine, ObjectRef leader, ObjectRef other, const std::string& tag) {
    engine.DeliverTriggerExit({.self = leader, .other = other, .otherTag = tag, .otherLayer = "Default"});
}

}  // namespace CrowdTest
