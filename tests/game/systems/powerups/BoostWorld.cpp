/*
 * Builds the two worlds in which the boost and type-change tests run. BoostWorld puts the four
 * boost systems on the shared test world and makes crowds by hand: a leader with known speeds,
 * then units that each get three hidden marks. ChangeWorld instead starts a whole level and hosts
 * a second pipeline, on the same entities, behind the set-up one. Its crowds become entities over
 * the first frames, so Settle comes before CrowdWithId, and a change requested through
 * TakeChangeType takes effect in a following Frame.
 */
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

// Shared by both worlds so that the boost systems run in one order everywhere. Tests that count
// frames depend on it: ChangeWorld adds the type change afterwards, so timers have already been
// counted down when a crowd changes.
void AddBoostSystems(EcsSystems& systems) {
    systems.Add<Ecs::UnitDoubleDamageSystem>();
    systems.Add<Ecs::UnitShieldSystem>();
    systems.Add<Ecs::UnitBoostSystem>();
    systems.Add<Ecs::SwordBoostSystem>();
}

}  // namespace

BoostWorld::BoostWorld() : TestWorld({.frame = kFrame}) { AddBoostSystems(systems); }

Crowd BoostWorld::AddCrowd(const CrowdDesc& desc) {
    Crowd c = AddLeader({.units = desc.units,
                         .unitType = desc.unitType,
                         .playerId = desc.playerId,
                         .at = desc.at,
                         .direction = desc.direction,
                         .name = "Leader",
                         .unitEntities = true});
    auto& crowd = Record(c);
    // The three speeds differ from one another, so a single reading of speed tells whether a crowd
    // is normal, boosted or dashing.
    crowd.speed = crowd.savedStartSpeed = kSpeed;
    crowd.boostedSpeed = kBoostedSpeed;
    crowd.swordBoostedSpeed = kSwordBoostedSpeed;
    for (int i = 0; i < desc.units; ++i) AddUnit(c);
    return c;
}

Entity BoostWorld::AddUnit(Crowd& crowd) {
    const TestSupport::Unit unit = TestWorld::AddUnit(crowd);
    // The creation order fixes the child indices 0, 1 and 2 by which the tests find the marks; a
    // child added before these would shift them all.
    for (const char* mark : {"SpeedMark", "ShieldMark", "DamageMark"})
        engine.CreateObject({.name = mark, .parent = unit.object, .active = false});
    // Taken from the list itself, so the count agrees with the entities after each recruit.
    Record(crowd).unitsCount = static_cast<int>(Record(crowd).entities.size());
    return unit.entity;
}

// Walks the test's own unit handles and not the crowd's list, so it also reports units that have
// left the list. Their objects must still exist.
std::vector<bool> BoostWorld::Marks(const Crowd& crowd, std::size_t child) const {
    std::vector<bool> shown;
    for (const TestSupport::Unit& unit : crowd.units)
        shown.push_back(engine.scene.ActiveSelf(engine.scene.Child(unit.object, child)));
    return shown;
}

ChangeWorld::ChangeWorld(int level, int playerUnits) {
    // The level number, unit type and crowd size must be in place before Start, which builds the
    // level from them.
    scene.settings.SetInt("CurrentLevel", level);
    scene.Level().playerStartUnitType = Ecs::kSword;
    scene.Level().playerUnitsCount = playerUnits;
    scene.Start();
    // Created after Start because it works on the started scene's world. RunInFrames receives the
    // pipeline by reference, so it is kept in a member for as long as frames run.
    powerups_ = std::make_unique<EcsSystems>(scene.World(), &scene.engine);
    AddBoostSystems(*powerups_);
    powerups_->Add<Ecs::ChangeUnitTypeSystem>();
    // Hosted after the set-up pipeline, it runs right after it in every frame, as the later systems would.
    TestSupport::RunInFrames(scene.engine, *powerups_, "Powerups");
}

void ChangeWorld::Settle() {
    for (int i = 0; i < 3; ++i) Frame();
}

// A leader that still carries NewObjectEvent is treated as absent, so a caller does not get a
// crowd whose set-up is unfinished.
Entity ChangeWorld::CrowdWithId(int playerId) {
    for (Entity e : scene.Crowds())
        if (Record(e).playerId == playerId && !scene.World().Has<Ecs::NewObjectEvent>(e)) return e;
    return {};
}

// Goes through the leader's own controller, the way a real touch would, and only files the
// request. A missing controller throws, so a wrongly built scene fails loudly instead of through a
// null pointer.
void ChangeWorld::TakeChangeType(Entity leader, int unitType) {
    auto* controller = scene.engine.GetBehaviour<Ecs::UnitParentController>(Record(leader).transform.object);
    if (!controller) throw std::logic_error("the crowd has no UnitParentController");
    controller->ChangeTriggered(unitType);
}

}  // namespace BoostTest
