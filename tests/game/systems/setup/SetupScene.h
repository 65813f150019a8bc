// A small game scene built in code for the level set-up systems, on the shared
// test world: the game setup with its templates (leaders, units, neutral,
// label, leaderboard row, platforms, a projectile), a carried-over level
// object, and a pipeline of the conversion and the five set-up systems run in
// the engine's frames, as the game controller runs it.
#pragma once

#include <cstdint>
#include <vector>

#include "game/components/Records.h"
#include "game/systems/setup/InitDelaySystem.h"
#include "game/systems/setup/UnitParentInitSystem.h"
#include "support/TestWorld.h"

namespace SetupTest {

using Platform::Entity;
using Platform::ObjectRef;
using Platform::Quat;
using Platform::TemplateRef;
using Platform::Vec3;

constexpr float kFrame = 1.0f / 60;

// Template rotations, so a test can tell "the template's own rotation" from "unrotated".
Quat LeaderTemplateRotation();
Quat UnitTemplateRotation();
Quat PlatformTemplateRotation();

class SetupScene : public TestSupport::TestWorld {
public:
    explicit SetupScene(std::uint64_t seed = 1);

    // Authored values; change them before Start.
    Ecs::LevelControllerComponent& Level();
    Ecs::GameSetupComponent& Setup();

    // Builds and initialises the pipeline: the level is placed when this returns.
    void Start();
    // Puts the game controller in the scene instead; it starts in the first frame.
    void StartWithController();

    Platform::EcsWorld& World();
    Ecs::GameSetupComponent& SetupRecord();
    // Crowd leaders in the order they became entities.
    std::vector<Entity> Crowds();
    // The copy of the neutrals' parent that the level placed.
    ObjectRef NeutralsParent();
    // The units of a leader's object: its children from index 1 on.
    std::vector<ObjectRef> UnitsOf(ObjectRef leader) { return TestSupport::UnitsOf(engine.scene, leader); }

    // What a unit-type change leaves behind: a new leader from parents[slot]
    // with units of the given types, converted on the next run.
    ObjectRef SpawnCrowd(std::size_t slot, const std::vector<int>& unitTypes, Vec3 at = {0, 0, 0});
    // What a recruit leaves behind: a unit as the leader's last child that already knows its crowd.
    ObjectRef Recruit(Entity leader, int unitType);
    Entity AddHandOver(const Ecs::ChangedTypeEvent& handOver);

    ObjectRef levelObject, setupObject, uiParent, boardParent, levelText;
    ObjectRef environmentNewbie, environmentLater;
    std::vector<TemplateRef> leaderTemplates;  // rival 0-2, player 3
    std::vector<TemplateRef> unitTemplates;    // types 0-2, neutral 3
    TemplateRef neutralsParentTemplate, labelTemplate, rowTemplate, arrowTemplate;

    Ecs::InitDelaySystem* initDelay = nullptr;
    Ecs::UnitParentInitSystem* parentInit = nullptr;

private:
    void BuildTemplates();
    void BuildScene();

    bool started_ = false;
    ObjectRef controllerObject_;
};

}  // namespace SetupTest
