#include <gtest/gtest.h>

#include "game/systems/movement/CrowdWorld.h"
#include "game/systems/movement/CameraFollowSystem.h"
#include "game/systems/movement/CameraLookAtSystem.h"

using namespace Platform;
using namespace Ecs;
using namespace CrowdTest;

namespace {

// The camera rig and the two camera systems in their pipeline order.
struct CameraWorld : CrowdWorld {
    CameraWorld() {
        Add<CameraFollowSystem>();
        Add<CameraLookAtSystem>();
    }
    Crowd AddPlayer(int units, int unitType, Vec3 at) {
        return AddCrowd(
            {.units = units, .unitType = unitType, .player = true, .playerId = 0, .changed = false, .at = at});
    }
    Vec3 Position(ObjectRef object) { return engine.scene.WorldPosition(object); }
    // Does the camera look straight at `target`?
    bool Aims(ObjectRef camera, Vec3 target) {
        const Vec3 wanted = glm::normalize(target - Position(camera));
        return glm::dot(engine.scene.Forward(camera), wanted) > 0.99999f;
    }
};

// A frame longer than a second eases the height all the way at once, so one
// run shows the target height; 1.5 × 2 world units of travel cover the climb.
constexpr float kLongFrame = 2;

}  // namespace

TEST(CameraFollowSystem, RisesByAHeightPerChildThatDependsOnTheUnitType) {
    struct Case {
        const char* name;
        int unitType;
        float perChild;
        float tenUnits;  // 11 children
    };
    const Case cases[] = {
        {"sword", kSword, 0.06f, 0.66f},
        {"archer", kArcher, 0.11f, 1.21f},
        {"wizard", kWizard, 0.08f, 0.88f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraWorld w;
        const Vec3 at(2, 0, 3);
        const Crowd player = w.AddPlayer(10, c.unitType, at);
        const CameraRig rig = w.AddCameraRig(at);
        // The count in the event is not what sets the height: the leader's children are.
        w.Raise(CameraCountEvent{.unitsCount = 99});
        w.Run(kLongFrame);
        EXPECT_TRUE(Near(w.Position(rig.parent), at + Vec3(0, c.tenUnits, 0)));
        EXPECT_EQ(w.Count<CameraCountEvent>(), 0u);

        w.AddUnitTo(player);
        w.Raise(CameraCountEvent{});
        w.Run(kLongFrame);
        EXPECT_TRUE(Near(w.Position(rig.parent), at + Vec3(0, c.tenUnits + c.perChild, 0)));

        w.engine.scene.Detach(UnitsOf(w.engine.scene, player.leader)[0]);
        w.engine.scene.Detach(UnitsOf(w.engine.scene, player.leader)[0]);
        w.Raise(CameraCountEvent{});
        w.Run(kLongFrame);
        EXPECT_TRUE(Near(w.Position(rig.parent), at + Vec3(0, c.tenUnits - c.perChild, 0)));

        // Without a count the target stays, whatever the crowd does meanwhile.
        w.AddUnitTo(player);
        w.Run(kLongFrame);
        EXPECT_TRUE(Near(w.Position(rig.parent), at + Vec3(0, c.tenUnits - c.perChild, 0)));
    }
}

TEST(CameraFollowSystem, AUnitTypeChangeTakesEffectWithTheNextCount) {
    CameraWorld w;
    const Crowd player = w.AddPlayer(10, kSword, Vec3(0));
    const CameraRig rig = w.AddCameraRig(Vec3(0));
    w.Raise(CameraCountEvent{});
    w.Run(kLongFrame);
    ASSERT_NEAR(w.Position(rig.parent).y, 0.66f, 1e-5f);

    w.CrowdRecord(player).unitType = kArcher;
    w.Run(kLongFrame);
    EXPECT_NEAR(w.Position(rig.parent).y, 0.66f, 1e-5f);
    w.Raise(CameraCountEvent{});
    w.Run(kLongFrame);
    EXPECT_NEAR(w.Position(rig.parent).y, 1.21f, 1e-5f);

    // A type with no height of its own keeps the last one.
    w.CrowdRecord(player).unitType = 7;
    w.Raise(CameraCountEvent{});
    w.Run(kLongFrame);
    EXPECT_NEAR(w.Position(rig.parent).y, 1.21f, 1e-5f);
}

TEST(CameraFollowSystem, EasesTheHeightByTheFrameTimeAndAimsStraightAtTheLeader) {
    CameraWorld w;
    const Vec3 leader(0.3f, 0, 0.4f);
    w.AddPlayer(10, kSword, leader);  // target height 0.66
    const CameraRig rig = w.AddCameraRig(Vec3(0));
    w.Raise(CameraCountEvent{});
    // Half the way up from the current height each run, the full way across at once
    // (the move, 0.6, is within 1.5 × 0.5).
    w.Run(0.5f);
    EXPECT_TRUE(Near(w.Position(rig.parent), leader + Vec3(0, 0.33f, 0)));
    w.Run(0.5f);
    EXPECT_TRUE(Near(w.Position(rig.parent), leader + Vec3(0, 0.495f, 0)));
}

TEST(CameraFollowSystem, MovesAtMostOneAndAHalfUnitsPerSecond) {
    struct Case {
        const char* name;
        float frame;
        int frames;
        float travelled;  // after the frames, towards a leader 10 away
    };
    const Case cases[] = {
        {"a second of short frames", 1.0f / 60, 60, 1.5f},
        // The easing fraction stops at 1; the distance does not.
        {"one frame of two seconds", 2, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraWorld w;
        w.AddPlayer(3, kSword, Vec3(10, 0, 0));
        const CameraRig rig = w.AddCameraRig(Vec3(0));
        for (int i = 0; i < c.frames; ++i) w.Run(c.frame);
        EXPECT_TRUE(Near(w.Position(rig.parent), Vec3(c.travelled, 0, 0), 1e-4f));
    }
}

TEST(CameraLookAtSystem, KeepsAimingAtACrowdThatOutrunsTheCameraAndHoldsStillOnceItIsGone) {
    CameraWorld w;
    const Crowd player = w.AddPlayer(5, kSword, Vec3(0));
    const CameraRig rig = w.AddCameraRig(Vec3(0));
    Scene& scene = w.engine.scene;
    // The crowd runs at 3 units per second; the camera trails at its top speed.
    for (int i = 1; i <= 60; ++i) {
        scene.SetWorldPosition(player.leader, Vec3(3.0f * static_cast<float>(i) / 60, 0, 0));
        w.Run(1.0f / 60);
        ASSERT_TRUE(w.Aims(rig.camera, scene.WorldPosition(player.leader))) << "frame " << i;
    }
    EXPECT_TRUE(Near(w.Position(rig.parent), Vec3(1.5f, 0, 0), 1e-4f));

    // Eliminated: the rig stays where it was and the camera keeps its orientation.
    const Vec3 parked = w.Position(rig.parent);
    const Quat aim = scene.WorldRotation(rig.camera);
    w.world.Destroy(player.entity);
    scene.SetWorldPosition(player.leader, Vec3(6, 0, 2));
    w.Run(1.0f / 60);
    EXPECT_EQ(w.Position(rig.parent), parked);
    EXPECT_EQ(scene.WorldRotation(rig.camera), aim);
}
