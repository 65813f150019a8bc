/*
 * Builds crowds, carriers and levels by writing their records straight into the entity world,
 * paired with scene objects in the engine. The systems then run in one of two ways: directly
 * through Run, or inside engine frames through the behaviour that RunInFrames puts on an object.
 * Both initialise the systems on first use. AddLeader and UnitsOf share one layout rule: child 0
 * of a leader is its body, and units follow.
 */
#include "support/TestWorld.h"

#include <algorithm>
#include <stdexcept>

#include "game/frame/Providers.h"
#include "platform/conversion/Conversion.h"

namespace TestSupport {

using namespace Platform;

namespace {

// Calls the pipeline from the engine's update. The pointer is null until RunInFrames sets it, and
// it does not own the systems, which must outlive this host.
class PipelineHost : public BehaviourOf<PipelineHost> {
public:
    EcsSystems* systems = nullptr;
    void Update() override {
        if (systems) systems->Run();
    }
};

}  // namespace

// Members are built in the order the class declares them, not the order here. The services and the
// pointer must stay declared before the engine, which is given their addresses, and the world and
// engine before the systems.
TestWorld::TestWorld(const TestWorldDesc& desc)
    : frame(desc.frame),
      engine(EngineServices{.settings = &settings,
                            .haptics = &haptics,
                            .analytics = &analytics,
                            .log = &log,
                            .pointer = desc.manualPointer ? &pointer : nullptr},
             desc.seed),
      systems(world, &engine) {}

Crowd TestWorld::AddCrowd(const CrowdDesc& desc) {
    Crowd c = AddLeader(desc);
    for (int i = 0; i < desc.units; ++i) AddUnit(c);
    return c;
}

// Sets unitsCount to desc.units although no unit exists yet; AddUnit never changes it, so a caller
// adding units by hand has to keep the two in step.
Crowd TestWorld::AddLeader(const CrowdDesc& desc) {
    Crowd c;
    c.unitEntities = desc.unitEntities;
    const std::string name = !desc.name.empty() ? desc.name : desc.player ? "Player" : "Rival";
    c.leader = engine.CreateObject({.name = name, .localPosition = desc.at});
    c.body = engine.CreateObject({.name = "Body", .parent = c.leader});
    c.entity = world.NewEntity();
    auto& crowd = world.Get<Ecs::UnitParentComponent>(c.entity);
    crowd.transform = TransformRef{c.leader};
    crowd.unitType = desc.unitType;
    crowd.playerId = desc.playerId;
    crowd.unitsCount = desc.units;
    crowd.direction = desc.direction;
    world.Get<Ecs::TransformComponent>(c.entity).transform = TransformRef{c.leader};
    if (desc.player)
        world.Get<Ecs::PlayerTag>(c.entity).sceneObject = c.leader;
    else
        world.Get<Ecs::EnemyTag>(c.entity).sceneObject = c.leader;
    return c;
}

Unit TestWorld::AddUnit(Crowd& crowd) {
    Unit u;
    u.object = engine.CreateObject({.name = "Unit", .parent = crowd.leader});
    // Type and player id come from the crowd's record as it is now, so a change made since
    // AddLeader reaches units added later.
    if (crowd.unitEntities) {
        auto& leader = world.Get<Ecs::UnitParentComponent>(crowd.entity);
        u.entity = world.NewEntity();
        auto& unit = world.Get<Ecs::UnitComponent>(u.entity);
        unit.parentEntity = crowd.entity;
        unit.sceneObject = u.object;
        unit.transform = TransformRef{u.object};
        unit.unitType = leader.unitType;
        unit.playerId = leader.playerId;
        leader.entities.push_back(u.entity);
    }
    crowd.units.push_back(u);
    return u;
}

Entity TestWorld::AddCarrier(ObjectRef object, int health) {
    const Entity e = world.NewEntity();
    world.Get<Ecs::NeutralTag>(e).sceneObject = object;
    world.Get<Ecs::TransformComponent>(e).transform = TransformRef{object};
    world.Get<Ecs::HealthComponent>(e).health = health;
    return e;
}

Entity TestWorld::AddLevel(const Ecs::LevelControllerComponent& values) {
    const ObjectRef object = engine.CreateObject({.name = "Level"});
    engine.KeepAlive(object);
    const Entity e = world.NewEntity();
    auto& level = world.Get<Ecs::LevelControllerComponent>(e);
    // Copies the whole record first, then replaces levelObject, so a levelObject passed in by the
    // caller is overwritten.
    level = values;
    level.levelObject = object;
    return e;
}

ObjectRef TestWorld::AddConvertedLevel(const Ecs::LevelControllerComponent& values) {
    const ObjectRef object = ConvertedObject(engine, {.name = "Level"});
    auto& level = engine.AddBehaviour<Ecs::LevelProvider>(object).value;
    level = values;
    level.levelObject = object;
    return object;
}

void TestWorld::Run(float dt) {
    // The engine's own clock moves; the systems read the frame time from it.
    engine.time.deltaTime = dt;
    // Init runs only on the first call, so add the systems before it.
    if (!systems.IsInitialised()) systems.Init();
    systems.Run();
}

// Runs whole frames, so it can overshoot by part of one: 0.04 seconds at 1/60 takes three frames
// and ends near 0.05. Zero or less runs none. The loop ends only if Frame moves the clock on.
void TestWorld::Wait(float seconds) {
    const double until = engine.time.time + seconds;
    while (engine.time.time < until) engine.Frame(frame);
}

// Results follow the scene's order, not that of `names`, and inactive roots are included.
std::vector<ObjectRef> TestWorld::RootsNamed(const std::vector<std::string>& names) const {
    std::vector<ObjectRef> out;
    for (ObjectRef ref : engine.scene.Objects()) {
        const SceneObject& o = engine.scene.Get(ref);
        if (!o.isTemplate && o.parent.IsNull() && std::find(names.begin(), names.end(), o.name) != names.end())
            out.push_back(ref);
    }
    return out;
}

std::vector<ObjectRef> TestWorld::Children(ObjectRef parent, std::string_view name) const {
    std::vector<ObjectRef> out;
    for (std::size_t i = 0; i < engine.scene.ChildCount(parent); ++i)
        if (engine.scene.Get(engine.scene.Child(parent, i)).name == name) out.push_back(engine.scene.Child(parent, i));
    return out;
}

// Throws both for an object without ConvertToEntity and for one whose conversion has not run yet.
Entity TestWorld::EntityOf(ObjectRef object) {
    auto* marker = engine.GetBehaviour<ConvertToEntity>(object);
    if (!marker || !marker->IsConverted()) throw std::logic_error("object is not an entity");
    return marker->ConvertedEntity();
}

ObjectRef RunInFrames(Engine& engine, EcsSystems& systems, const std::string& name) {
    if (!systems.IsInitialised()) systems.Init();
    const ObjectRef host = engine.CreateObject({.name = name});
    engine.AddBehaviour<PipelineHost>(host).systems = &systems;
    return host;
}

ObjectRef ConvertedObject(Engine& engine, const ObjectDesc& desc) {
    const ObjectRef object = engine.CreateObject(desc);
    engine.AddBehaviour<ConvertToEntity>(object);
    return object;
}

// Starts past the body at index 0: a leader with 5 units has 6 children, and 1 to 5 are returned.
// Anything else hung on the leader counts as a unit too.
std::vector<ObjectRef> UnitsOf(const Scene& scene, ObjectRef leader) {
    std::vector<ObjectRef> out;
    for (std::size_t i = 1; i < scene.ChildCount(leader); ++i) out.push_back(scene.Child(leader, i));
    return out;
}

}  // namespace TestSupport
