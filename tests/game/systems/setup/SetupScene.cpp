/*
 * Builds the small game world that the setup tests run against. The constructor makes the
 * templates first and then the scene, whose setup object refers to them. A test may then edit the
 * authored values through Level() and Setup(), and calls either Start(), which runs the setup
 * systems in the fixture's own world, or StartWithController(), which leaves the work to a game
 * controller with a world of its own. World() picks the one in use, and helpers such as Crowds()
 * and SetupRecord() go through it.
 */
#include "game/systems/setup/SetupScene.h"

#include <stdexcept>

#include <glm/gtc/quaternion.hpp>

#include "platform/conversion/Conversion.h"
#include "game/behaviours/TriggerController.h"
#include "game/behaviours/UnitController.h"
#include "game/behaviours/UnitParentController.h"
#include "game/frame/ECSGameController.h"
#include "game/frame/Providers.h"
#include "game/systems/setup/LevelInitSystem.h"
#include "game/systems/setup/ProjectileInitSystem.h"
#include "game/systems/setup/UnitInitSystem.h"

namespace SetupTest {

using namespace Platform;

namespace {

Quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), Vec3(0, 1, 0)); }

ObjectRef Child(Engine& engine, ObjectRef parent, const std::string& name, bool active = true) {
    return engine.CreateObject(ObjectDesc{.name = name, .parent = parent, .active = active});
}

ObjectRef Labelled(Engine& engine, ObjectRef parent, const std::string& name) {
    ObjectRef ref = Child(engine, parent, name);
    engine.scene.Get(ref).Add(TextLabel{});
    return ref;
}

}  // namespace

// The three template yaws differ, at 30, 90 and 45 degrees, so a test can tell which rotation a
// placed copy kept.
Quat LeaderTemplateRotation() { return Yaw(30); }
Quat UnitTemplateRotation() { return Yaw(90); }
Quat PlatformTemplateRotation() { return Yaw(45); }

SetupScene::SetupScene(std::uint64_t seed) : TestWorld({.seed = seed, .frame = kFrame}) {
    BuildTemplates();
    BuildScene();
}

void SetupScene::BuildTemplates() {
    // Leaders: child 0 "Body" holds the trigger sphere and the area circle (and a
    // second line renderer that is not the circle); units are children 1 onwards.
    for (int slot = 0; slot < 4; ++slot) {
        // Slots 0 to 2 are rivals and slot 3 is the player; the same order later forms the start
        // of setup.parents.
        const bool isPlayer = slot == 3;
        TemplateRef t = engine.CreateTemplate(isPlayer ? "PlayerLeader" : "RivalLeader" + std::to_string(slot));
        ObjectRef root = t.object;
        engine.scene.SetLocalRotation(root, LeaderTemplateRotation());
        engine.scene.Get(root).Add(CapsuleCollider{.enabled = false});
        ObjectRef body = Child(engine, root, "Body");
        ObjectRef trigger = Child(engine, body, "Trigger");
        engine.scene.Get(trigger).Add(SphereCollider{.enabled = false, .isTrigger = true});
        engine.AddBehaviour<Ecs::TriggerController>(trigger);
        engine.scene.Get(Child(engine, body, "Circle")).Add(LineRenderer{});
        engine.scene.Get(Child(engine, body, "Decal")).Add(LineRenderer{});

        engine.AddBehaviour<ConvertToEntity>(root);
        auto& crowd = engine.AddBehaviour<Ecs::UnitParentProvider>(root).value;
        crowd.transform = TransformRef{root};
        crowd.speed = 3;
        crowd.boostedSpeed = 5;
        crowd.unitType = isPlayer ? Ecs::kSword : slot;
        engine.AddBehaviour<Ecs::TransformProvider>(root).value.transform = TransformRef{root};
        // Child 1 of the body is Circle, because Trigger was created before it and Decal after it.
        // Creating them in another order would hand over the wrong object.
        engine.AddBehaviour<Ecs::ColliderProvider>(root).value = {CapsuleColliderRef{root}, SphereColliderRef{trigger},
                                                                  LineRendererRef{engine.scene.Child(body, 1)}};
        if (isPlayer)
            engine.AddBehaviour<Ecs::PlayerTagProvider>(root).value.sceneObject = root;
        else
            engine.AddBehaviour<Ecs::EnemyTagProvider>(root).value.sceneObject = root;
        engine.AddBehaviour<Ecs::NewObjectEventProvider>(root);
        auto& controller = engine.AddBehaviour<Ecs::UnitParentController>(root);
        controller._trigger = SphereColliderRef{trigger};
        controller._collider = CapsuleColliderRef{root};
        leaderTemplates.push_back(t);
    }

    // Units: children 0, 1, 2 are the speed, shield and double-damage marks, inactive.
    for (int type = 0; type < 3; ++type) {
        TemplateRef t = engine.CreateTemplate("Unit" + std::to_string(type));
        ObjectRef root = t.object;
        engine.scene.SetLocalRotation(root, UnitTemplateRotation());
        for (const char* mark : {"SpeedMark", "ShieldMark", "DamageMark"}) Child(engine, root, mark, false);
        engine.AddBehaviour<ConvertToEntity>(root);
        auto& unit = engine.AddBehaviour<Ecs::UnitProvider>(root).value;
        unit.sceneObject = root;
        unit.transform = TransformRef{root};
        unit.unitType = type;
        unit.attackCooldown = 1;
        engine.AddBehaviour<Ecs::DamageProvider>(root).value = {1, 2.0f};
        engine.AddBehaviour<Ecs::HealthProvider>(root).value.health = 3;
        engine.AddBehaviour<Ecs::NewObjectEventProvider>(root);
        engine.AddBehaviour<Ecs::UnitController>(root);
        unitTemplates.push_back(t);
    }
    TemplateRef neutral = engine.CreateTemplate("Neutral");
    engine.scene.SetLocalRotation(neutral.object, UnitTemplateRotation());
    engine.scene.Get(neutral.object).tag = "Neutral";
    Child(engine, neutral.object, "Body");
    engine.AddBehaviour<ConvertToEntity>(neutral.object);
    engine.AddBehaviour<Ecs::NeutralTagProvider>(neutral.object).value = {neutral.object, 1.0f, 0, Vec3(0)};
    engine.AddBehaviour<Ecs::TransformProvider>(neutral.object).value.transform = TransformRef{neutral.object};
    // The neutral goes in last, at index 3, so that indices 0 to 2 match the unit types, which
    // SpawnCrowd and Recruit use as indices.
    unitTemplates.push_back(neutral);
    // As authored for the game: a template whose one copy holds the level's neutrals.
    neutralsParentTemplate = engine.CreateTemplate("NeutralsParent");

    // The label's first text, depth-first, sits below a child without one and
    // before a later child with one; the row carries its first text on its root.
    labelTemplate = engine.CreateTemplate("NameLabel");
    Labelled(engine, Child(engine, labelTemplate.object, "Backdrop"), "Text");
    Labelled(engine, labelTemplate.object, "Badge");
    rowTemplate = engine.CreateTemplate("BoardRow");
    engine.scene.Get(rowTemplate.object).Add(TextLabel{});
    Labelled(engine, rowTemplate.object, "Score");

    arrowTemplate = engine.CreateTemplate("Arrow");
    engine.AddBehaviour<ConvertToEntity>(arrowTemplate.object);
    auto& arrow = engine.AddBehaviour<Ecs::ProjectileProvider>(arrowTemplate.object).value;
    arrow.speed = 10;
    arrow.lifeTime = 2;
    arrow.transform = TransformRef{arrowTemplate.object};
    engine.AddBehaviour<Ecs::NewObjectEventProvider>(arrowTemplate.object);
}

void SetupScene::BuildScene() {
    uiParent = engine.CreateObject({.name = "UI"});
    boardParent = engine.CreateObject({.name = "Board"});
    levelText = Labelled(engine, uiParent, "LevelText");
    ObjectRef killStat = Labelled(engine, uiParent, "KillStat");
    environmentNewbie = engine.CreateObject({.name = "EnvironmentNewbie", .active = false});
    environmentLater = engine.CreateObject({.name = "EnvironmentLater", .active = false});
    std::vector<TemplateRef> platforms;
    for (const char* name : {"Platform0", "Platform1"}) {
        platforms.push_back(engine.CreateTemplate(name));
        engine.scene.SetLocalRotation(platforms.back().object, PlatformTemplateRotation());
    }

    setupObject = TestSupport::ConvertedObject(engine, {.name = "GameSetup"});
    auto& setup = engine.AddBehaviour<Ecs::GameSetupProvider>(setupObject).value;
    setup.environmentVariant = {environmentNewbie, environmentLater};
    setup.platformObjects = platforms;
    setup.platformSpawnPoints = {Vec3(30, 0, 30)};
    // Three points serve the three platforms that platformsCount {2, 1} asks for: the first two go
    // to Platform0 and the third to Platform1.
    setup.platformSpawnNewbiePoints = {Vec3(6, 0, 6), Vec3(-6, 0, 6), Vec3(0, 0, -9)};
    setup.parents = leaderTemplates;
    // Lands at index 4, behind the four leaders, where a test swaps in a scene object.
    setup.parents.push_back(neutralsParentTemplate);
    setup.units = unitTemplates;
    setup.playerNames = {"", "Ann", "Ben", "Cid", "Dot"};
    setup.colors = {{10, 20, 30, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {51, 102, 153, 204}};
    setup.playerNameTextTemplate = labelTemplate;
    setup.UIParent = TransformRef{uiParent};
    setup.boardParent = TransformRef{boardParent};
    setup.gamePlayUI = uiParent;
    setup.killStatText = TextLabelRef{killStat};
    setup.levelText = TextLabelRef{levelText};
    setup.boardObjects = {rowTemplate};

    // The level object the menu carries into the game scene.
    Ecs::LevelControllerComponent level;
    level.platformsCount = {2, 1};
    level.playerStartUnitType = Ecs::kArcher;
    level.playerUnitsCount = 3;
    level.bounds = 20.5f;  // rivals and neutrals stand within 20 of the centre lines
    level.closeToPlayerCof = 0.25f;
    level.playerStartPos = Vec3(1, 0, -2);
    level.enemyCount = {1, 1, 1};
    level.enemyUnitsMin = 2;
    // The upper bound is exclusive, so 2 and 3 give rival crowds of exactly 2 units.
    level.enemyUnitsMax = 3;
    level.neutralsCount = 4;
    level.neutralsPowerupCount = 3;
    level.powerupSpawnMin = 4;
    level.powerupSpawnMax = 9;
    levelObject = AddConvertedLevel(level);
    // Marks the level as new, which brings it into LevelInitSystem's filter; the event is gone
    // again once the level has been placed.
    engine.AddBehaviour<Ecs::NewObjectEventProvider>(levelObject);
}

// Gives the authored level for editing before the start. It needs the provider to be on the object
// still and throws std::logic_error once that is gone.
Ecs::LevelControllerComponent& SetupScene::Level() {
    auto* provider = engine.GetBehaviour<Ecs::LevelProvider>(levelObject);
    if (!provider) throw std::logic_error("the level is already an entity");
    return provider->value;
}

// Works like Level(): edits belong before the start, and a missing provider throws. Afterwards
// SetupRecord() reaches the live component.
Ecs::GameSetupComponent& SetupScene::Setup() {
    auto* provider = engine.GetBehaviour<Ecs::GameSetupProvider>(setupObject);
    if (!provider) throw std::logic_error("the game setup is already an entity");
    return provider->value;
}

void SetupScene::Start() {
    // Conversion is attached first, so that the level and setup objects can be entities by the
    // time LevelInitSystem looks for them.
    AttachConversion(systems);
    Add<Ecs::LevelInitSystem>();
    // Added ahead of UnitParentInitSystem to keep the order of the game's pipeline, where units
    // are linked before their crowds.
    Add<Ecs::UnitInitSystem>();
    parentInit = &Add<Ecs::UnitParentInitSystem>();
    Add<Ecs::ProjectileInitSystem>();
    initDelay = &Add<Ecs::InitDelaySystem>();
    TestSupport::RunInFrames(engine, systems);
    // Set last, so if the start throws, World() still refuses to hand out a world.
    started_ = true;
}

// Leaves started_ false, so World() goes to the controller's world. Nothing here sets parentInit
// or initDelay; those pointers belong to Start().
void SetupScene::StartWithController() {
    controllerObject_ = engine.CreateObject({.name = "GameController"});
    engine.AddBehaviour<Ecs::ECSGameController>(controllerObject_);
}

// The fixture's own world wins once Start() has run; otherwise the controller's world is used if
// it has been created. Before that the call throws, so a helper used too early fails with a clear
// message.
EcsWorld& SetupScene::World() {
    if (started_) return world;
    if (!controllerObject_.IsNull())
        if (auto* controller = engine.GetBehaviour<Ecs::ECSGameController>(controllerObject_); controller->world)
            return *controller->world;
    throw std::logic_error("no entity world yet");
}

Ecs::GameSetupComponent& SetupScene::SetupRecord() {
    return World().Get<Ecs::GameSetupComponent>(EntityOf(setupObject));
}

// Returns a copy in filter order, so callers can remove components while looping over it. Tests
// that index it expect position 3 to be the crowd with playerId 3 after the first frame.
std::vector<Entity> SetupScene::Crowds() {
    std::vector<Entity> out;
    for (Entity e : World().GetFilter(RecordMask::Of<Ecs::UnitParentComponent>(), {})) out.push_back(e);
    return out;
}

// Throws for no copy as well as for several, so a test cannot examine the wrong holder.
ObjectRef SetupScene::NeutralsParent() {
    auto holders = Roots("NeutralsParent");
    if (holders.size() != 1) throw std::logic_error("expected one copy of the neutrals' parent");
    return holders[0];
}

// Makes a leader and then its units as children at the same position: SpawnCrowd(0, {1, 1}, at)
// gives a type 0 leader with two type 1 units. A bad index throws from at(), and so does a
// negative type, which the cast turns into a huge number.
ObjectRef SetupScene::SpawnCrowd(std::size_t slot, const std::vector<int>& unitTypes, Vec3 at) {
    ObjectRef leader = engine.Instantiate(leaderTemplates.at(slot), {.position = at});
    for (int type : unitTypes)
        engine.Instantiate(unitTemplates.at(static_cast<std::size_t>(type)), {.parent = leader, .position = at});
    return leader;
}

// Adds a unit under the leader at its current position and tells the unit's controller which crowd
// it joins. The leader must already be an entity with a UnitParentComponent; its entities list and
// unitsCount are not edited here.
ObjectRef SetupScene::Recruit(Entity leader, int unitType) {
    ObjectRef leaderObject = World().Get<Ecs::UnitParentComponent>(leader).transform.object;
    ObjectRef unit = engine.Instantiate(unitTemplates.at(static_cast<std::size_t>(unitType)),
                                        {.parent = leaderObject, .position = engine.scene.WorldPosition(leaderObject)});
    engine.GetBehaviour<Ecs::UnitController>(unit)->_parentEntity = leader;
    return unit;
}

// Puts a copy of the hand-over on an entity of its own; Get on the fresh entity supplies the
// component that the assignment fills.
Entity SetupScene::AddHandOver(const Ecs::ChangedTypeEvent& handOver) {
    Entity e = World().NewEntity();
    World().Get<Ecs::ChangedTypeEvent>(e) = handOver;
    return e;
}

}  // namespace SetupTest
