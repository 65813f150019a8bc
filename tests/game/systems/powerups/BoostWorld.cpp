#include "game/systems/powerups/BoostWorld.h"

#include <stdexcept>

#include "game/behaviours/UnitParentController.h"
#include "game/systems/powerups/ChangeUnitTypeSystem.h"
#include "game/systems/powerups/SwordBoostSystem.h"
#include "game/systems/powerups/UnitBoostSystem.h"
#include "game/systems/powerups/UnitDoubleDamageSystem.h"
#include "game/systems/powerups/UnitShieldSystem.h"

namespace BoostTest {

using namespace Platform;

namespace {

void AddBoostSystems(EcsSystems& systems) {
    systems.Add<Ecs::UnitDoubleDamageSystem>();
    systems.Add<Ecs::UnitShieldSystem>();
    systems.Add<Ecs::UnitBoostSystem>();
    systems.Add<Ecs::SwordBoostSystem>();
}

// Runs a second pipeline from its update: created after the set-up pipeline's
// host, it runs right after it in every frame, as the later systems would.
class PowerupHost : public BehaviourOf<PowerupHost> {
public:
    EcsSystems* systems = nullptr;
    void Update() override {
        if (systems) systems->Run();
    }
};

}  // namespace

BoostWorld::BoostWorld() : systems(world, &engine) { AddBoostSystems(systems); }

Crowd BoostWorld::AddCrowd(const CrowdDesc& desc) {
    Crowd c;
    c.leader = engine.CreateObject({.name = "Leader", .localPosition = desc.at});
    engine.CreateObject({.name = "Body", .parent = c.leader});
    c.entity = world.NewEntity();
    auto& crowd = world.Get<Ecs::UnitParentComponent>(c.entity);
    crowd.transform = TransformRef{c.leader};
    crowd.speed = crowd.savedStartSpeed = kSpeed;
    crowd.boostedSpeed = kBoostedSpeed;
    crowd.swordBoostedSpeed = kSwordBoostedSpeed;
    crowd.unitType = desc.unitType;
    crowd.playerId = desc.playerId;
    crowd.unitsCount = desc.units;
    crowd.direction = desc.direction;
    world.Get<Ecs::TransformComponent>(c.entity).transform = TransformRef{c.leader};
    for (int i = 0; i < desc.units; ++i) AddUnit(c);
    return c;
}

Entity BoostWorld::AddUnit(Crowd& crowd) {
    auto& leader = world.Get<Ecs::UnitParentComponent>(crowd.entity);
    const ObjectRef unit = engine.CreateObject({.name = "Unit", .parent = crowd.leader});
    for (const char* mark : {"SpeedMark", "ShieldMark", "DamageMark"})
        engine.CreateObject({.name = mark, .parent = unit, .active = false});
    const Entity e = world.NewEntity();
    auto& record = world.Get<Ecs::UnitComponent>(e);
    record.parentEntity = crowd.entity;
    record.transform = TransformRef{unit};
    record.sceneObject = unit;
    record.unitType = leader.unitType;
    record.playerId = leader.playerId;
    leader.entities.push_back(e);
    leader.unitsCount = static_cast<int>(leader.entities.size());
    crowd.units.push_back(e);
    crowd.unitObjects.push_back(unit);
    return e;
}

void BoostWorld::Run(float dt) {
    engine.time.deltaTime = dt;
    if (!systems.IsInitialised()) systems.Init();
    systems.Run();
}

std::vector<bool> BoostWorld::Marks(const Crowd& crowd, std::size_t child) const {
    std::vector<bool> shown;
    for (ObjectRef unit : crowd.unitObjects) shown.push_back(engine.scene.ActiveSelf(engine.scene.Child(unit, child)));
    return shown;
}

ChangeWorld::ChangeWorld(int level, int playerUnits) {
    scene.settings.SetInt("CurrentLevel", level);
    scene.Level().playerStartUnitType = Ecs::kSword;
    scene.Level().playerUnitsCount = playerUnits;
    scene.Start();
    powerups_ = std::make_unique<EcsSystems>(scene.World(), &scene.engine);
    AddBoostSystems(*powerups_);
    powerups_->Add<Ecs::ChangeUnitTypeSystem>();
    powerups_->Init();
    scene.engine.AddBehaviour<PowerupHost>(scene.engine.CreateObject({.name = "Powerups"})).systems = powerups_.get();
}

void ChangeWorld::Settle() {
    for (int i = 0; i < 3; ++i) Frame();
}

Entity ChangeWorld::CrowdWithId(int playerId) {
    for (Entity e : scene.Crowds())
        if (Record(e).playerId == playerId && !scene.World().Has<Ecs::NewObjectEvent>(e)) return e;
    return {};
}

void ChangeWorld::TakeChangeType(Entity leader, int unitType) {
    auto* controller = scene.engine.GetBehaviour<Ecs::UnitParentController>(Record(leader).transform.object);
    if (!controller) throw std::logic_error("the crowd has no UnitParentController");
    controller->ChangeTriggered(unitType);
}

}  // namespace BoostTest
