// Fixtures for the recruiting, formation and camera tests.
//
// CrowdWorld is the shared test world with crowds that recruit and take
// contacts (a leader with its body, trigger sphere, area circle, label, row
// and controllers) and the game setup with unit and effect templates.
//
// CompleteGameScene adds to the level set-up's code-built scene what the game
// scene has besides: the plus-one and kill effects, the pick-up effects and
// the camera rig, so the game controller can run the whole recruit path.
#pragma once

#include "support/Near.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Haptics.h"
#include "game/components/Records.h"
#include "support/TestWorld.h"

namespace SetupTest {
class SetupScene;
}

namespace CrowdTest {

using Platform::Entity;
using Platform::ObjectRef;
using Platform::Quat;
using Platform::TemplateRef;
using Platform::Vec3;

constexpr float kFrame = 1.0f / 60;

// Template rotations, so a test can tell "the template's own rotation" from "unrotated".
Quat UnitTemplateRotation();
Quat EffectTemplateRotation();
Quat LeaderRotation();
// Where a unit template puts its root under the leader.
Vec3 UnitTemplatePosition();

struct CrowdDesc {
    int units = 1;
    int unitType = Ecs::kSword;
    bool player = false;
    int playerId = 1;
    bool changed = true;  // carries UnitsChangedEvent, as after a recruit or a death
    int killerId = 0;     // that event's playerId
    Vec3 at{0, 0, 0};
};

// A crowd as built: its entity and the objects its records name.
struct Crowd {
    Entity entity;
    ObjectRef leader, body, trigger, circle, label, row;
};

struct CameraRig {
    ObjectRef parent, camera;
};

class CrowdWorld : public TestSupport::TestWorld {
public:
    CrowdWorld();

    Crowd AddCrowd(const CrowdDesc& desc);
    // The camera parent at `at`, with the camera 3.4 above and 3 behind it.
    CameraRig AddCameraRig(Vec3 at);
    ObjectRef AddUnitTo(const Crowd& crowd);
    // A tagged object standing at `at`, with no collider: contacts are delivered by hand.
    ObjectRef AddObject(const std::string& tag, Vec3 at);

    Ecs::GameSetupComponent& Setup() { return world.Get<Ecs::GameSetupComponent>(game); }
    Ecs::UnitParentComponent& CrowdRecord(const Crowd& crowd) {
        return world.Get<Ecs::UnitParentComponent>(crowd.entity);
    }
    const std::vector<Platform::HapticPattern>& Felt() const { return haptics.Played(); }

    Entity game;
    std::vector<TemplateRef> unitTemplates;  // "Unit0" to "Unit2"
    TemplateRef plusOne, killEffect, takeSpeed, takeShield, takeDamage;
};

// Completes a SetupScene before it starts; returns the camera rig it placed.
CameraRig CompleteGameScene(SetupTest::SetupScene& s);

// The object of a leader's trigger sphere: "Body/Trigger" in every fixture.
ObjectRef TriggerOf(Platform::Engine& engine, ObjectRef leader);
// What the contacts layer reports when `other` enters the trigger sphere of `leader`'s crowd.
void Touch(Platform::Engine& engine, ObjectRef leader, ObjectRef other);
// What it reports to the leader itself when another crowd's collider, or an edge volume, enters or leaves.
void TouchLeader(Platform::Engine& engine, ObjectRef leader, ObjectRef other, const std::string& tag);
void LeaveLeader(Platform::Engine& engine, ObjectRef leader, ObjectRef other, const std::string& tag);

using TestSupport::UnitsOf;

// Near equality of vectors, with both printed when they differ.
using TestSupport::Near;

}  // namespace CrowdTest
