/*
 * Feeds pointer presses, drags and releases to PlayerControllerSystem and checks how the player's
 * crowd moves. A press stores an anchor in PlayerTag; while the pointer is held away from it, the
 * offset in pixels becomes the crowd's heading, with screen y mapped to world z. The crowd then
 * travels at constant speed along the last heading, even after release, and reverses at a circular
 * limit. Input is set before a frame is run, because the system reads it during that frame. The
 * last test repeats a drag inside the full game controller.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/systems/movement/MovementScene.h"
#include "game/systems/movement/PlayerControllerSystem.h"
#include "game/systems/setup/SetupScene.h"

using namespace Platform;
using namespace Ecs;
using MovementTest::kFrame;
using MovementTest::MovementScene;
using MovementTest::Near;

namespace {

constexpr float kSpeed = 2;
constexpr float kBounds = 10;  // so the player's limit is a circle of 13
// Distance covered in one frame, 0.2 with the 0.1 s frame; the position checks below count in
// these steps.
constexpr float kStep = kSpeed * kFrame;

// The vector must not be zero, as normalizing it would divide by zero; the tests pass headings
// with some length.
Vec3 Unit(Vec3 v) { return glm::normalize(v); }

}  // namespace

// The stored heading keeps the drag's pixel length but travel uses only its direction: drags of 30
// and 800 pixels both move the crowd 0.2 a frame. The diagonal case is (-30, -40) of length 50,
// hence (-0.6, 0, -0.8).
TEST(PlayerControllerSystem, DragFromThePressPointSetsAHeadingKeptAfterRelease) {
    struct Case {
        const char* name;
        Vec2 press;
        Vec2 to;
        Vec3 along;  // world direction of travel
    };
    const Case cases[] = {
        {"a short drag to the right", {100, 100}, {130, 100}, {1, 0, 0}},
        {"a long drag to the right goes no faster", {100, 100}, {900, 100}, {1, 0, 0}},
        {"a drag upwards goes along +z", {300, 200}, {300, 260}, {0, 0, 1}},
        {"a drag down and to the left", {300, 200}, {270, 160}, {-0.6f, 0, -0.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovementScene s;
        const Vec3 start(1, 0, -2);
        const ObjectRef leader = s.AddPlayer(start, {.speed = kSpeed, .bounds = kBounds});
        s.Start<PlayerControllerSystem>();

        s.pointer.Press(c.press);
        s.Frame();
        // No heading before the first drag, and no heading goes nowhere.
        EXPECT_TRUE(Near(s.Position(leader), start));
        // The anchor is kept in screen pixels, with y placed in z, so that subtracting it from the
        // pointer gives a heading on the ground plane.
        EXPECT_TRUE(Near(s.World().Get<PlayerTag>(s.EntityOf(leader)).startTouchPos, Vec3(c.press.x, 0, c.press.y)));

        s.pointer.MoveTo(c.to);
        s.Frame();
        EXPECT_TRUE(Near(s.Crowd(leader).direction, Vec3(c.to.x - c.press.x, 0, c.to.y - c.press.y)));
        EXPECT_TRUE(Near(s.Position(leader), start + c.along * kStep));

        s.pointer.Release();
        s.Frame();
        s.Frame();
        // Three steps in total: the drag frame and the two frames after release, which go on along
        // the kept heading.
        EXPECT_TRUE(Near(s.Position(leader), start + c.along * (3 * kStep)));
    }
}

// A zero offset from the anchor must not overwrite the heading, or the crowd would stop whenever
// the finger returned to the press point. The steps share one scene and build on each other, so
// their order matters.
TEST(PlayerControllerSystem, APressOrAFingerBackOnTheAnchorKeepsTheHeading) {
    enum class Action { Press, MoveTo, Release };
    struct Step {
        const char* name;
        Action action;
        Vec2 at;
        Vec3 direction;  // the crowd's heading after the frame
    };
    // The last two rows show that a new press moves the anchor: (500, 80) minus (500, 50) gives
    // (0, 0, 30), while the old anchor at (200, 200) would give (300, 0, -120).
    const Step steps[] = {
        {"a press alone", Action::Press, {200, 200}, {0, 0, 5}},
        {"held still on the anchor", Action::MoveTo, {200, 200}, {0, 0, 5}},
        {"dragged right", Action::MoveTo, {260, 200}, {60, 0, 0}},
        {"held still away from the anchor", Action::MoveTo, {260, 200}, {60, 0, 0}},
        {"back onto the anchor", Action::MoveTo, {200, 200}, {60, 0, 0}},
        {"released", Action::Release, {200, 200}, {60, 0, 0}},
        {"a new press elsewhere", Action::Press, {500, 50}, {60, 0, 0}},
        {"dragged up from the new anchor", Action::MoveTo, {500, 80}, {0, 0, 30}},
    };
    MovementScene s;
    // Starts with a heading, so that the press alone has something to keep.
    const ObjectRef leader = s.AddPlayer({0, 0, 0}, {.speed = kSpeed, .bounds = kBounds, .direction = {0, 0, 5}});
    s.Start<PlayerControllerSystem>();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const Vec3 before = s.Position(leader);
        if (step.action == Action::Press) s.pointer.Press(step.at);
        if (step.action == Action::MoveTo) s.pointer.MoveTo(step.at);
        if (step.action == Action::Release) s.pointer.Release();
        s.Frame();
        EXPECT_TRUE(Near(s.Crowd(leader).direction, step.direction));
        // Measured from the position before this frame, so one wrong step does not make the later
        // rows fail too.
        EXPECT_TRUE(Near(s.Position(leader), before + Unit(step.direction) * kStep));
    }
}

TEST(PlayerControllerSystem, CrowdTurnsBackWhereItsLookAheadReachesTheLimit) {
    struct Case {
        const char* name;
        Vec3 start;
        Vec3 direction;
        bool turnsBack;
    };
    const Case cases[] = {
        {"heading out with the look-ahead past 1.3 times the arena", {12.97f, 0, 0}, {2, 0, 0}, true},
        {"heading in from the same spot", {12.97f, 0, 0}, {-2, 0, 0}, false},
        {"diagonally out near the limit", {9.17f, 0, 9.17f}, {1, 0, 1}, true},
        {"high above the ground counts as farther out", {9.2f, 9.16f, 0}, {2, 0, 0}, true},
        {"beyond the arena size but inside 1.3 times it", {10.5f, 0, 2}, {2, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovementScene s;
        const ObjectRef leader = s.AddPlayer(c.start, {.speed = kSpeed, .bounds = kBounds, .direction = c.direction});
        s.Start<PlayerControllerSystem>();

        s.Frame();
        const UnitParentComponent& crowd = s.Crowd(leader);
        if (c.turnsBack) {
            EXPECT_TRUE(Near(crowd.direction, -c.direction));
            // The frame that reverses the heading does not travel; the first step back comes in
            // the following frame.
            EXPECT_TRUE(Near(s.Position(leader), c.start));
        } else {
            EXPECT_TRUE(Near(crowd.direction, c.direction));
            EXPECT_TRUE(Near(s.Position(leader), c.start + Unit(c.direction) * kStep));
        }
        // Turning back is not a drag: the units keep facing as they did.
        EXPECT_FALSE(crowd.scaleSide);
        EXPECT_EQ(s.ChildScales(leader), MovementTest::kChildScales);

        // The crowds that did not turn have already been checked in full, so the extra frame is
        // just for the step back.
        if (!c.turnsBack) continue;
        s.Frame();
        EXPECT_TRUE(Near(s.Position(leader), c.start - Unit(c.direction) * kStep));
    }
}

// Holding an outward drag sets (100, 0, 0) and reverses it to (-100, 0, 0) in every frame, and a
// reversing frame does not move, so the crowd stands still.
TEST(PlayerControllerSystem, DraggingOutwardAtTheLimitHoldsTheCrowdThereUntilRelease) {
    MovementScene s;
    const Vec3 edge(12.97f, 0, 0);
    const ObjectRef leader = s.AddPlayer(edge, {.speed = kSpeed, .bounds = kBounds});
    s.Start<PlayerControllerSystem>();
    s.pointer.Press({100, 100});
    s.Frame();
    s.pointer.MoveTo({200, 100});
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("held frame " + std::to_string(frame));
        s.Frame();
        // Every held frame sets the outward heading again, then reverses it.
        EXPECT_TRUE(Near(s.Crowd(leader).direction, {-100, 0, 0}));
        EXPECT_TRUE(Near(s.Position(leader), edge));
    }
    // Without the held pointer nothing sets the outward heading again, so the reversed one left by
    // the last held frame takes the crowd one step back in, from 12.97 to 12.77.
    s.pointer.Release();
    s.Frame();
    EXPECT_TRUE(Near(s.Position(leader), edge - Vec3(kStep, 0, 0)));
}

// Mirroring happens on a change of sense, not on each frame with a drag. A positive x is right and
// the rest is left, so a purely vertical drag, up or down, mirrors a crowd that faces right and
// leaves one that faces left alone.
TEST(PlayerControllerSystem, UnitsAreMirroredWhenTheDragChangesItsHorizontalSense) {
    struct Case {
        const char* name;
        bool scaleSide;
        Vec2 drag;  // pixels from the anchor
        bool mirrors;
    };
    const Case cases[] = {
        {"right while facing right", false, {40, 10}, false},
        {"left while facing right", false, {-40, 10}, true},
        {"straight up while facing right counts as left", false, {0, 40}, true},
        {"straight down while facing left", true, {0, -40}, false},
        {"right while facing left", true, {40, 0}, true},
        {"left while facing left", true, {-40, -5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovementScene s;
        const ObjectRef leader = s.AddPlayer({0, 0, 0}, {.speed = kSpeed, .scaleSide = c.scaleSide, .bounds = kBounds});
        s.Start<PlayerControllerSystem>();
        const Vec2 anchor(400, 300);
        s.pointer.Press(anchor);
        s.Frame();
        s.pointer.MoveTo(anchor + c.drag);
        // A second frame in the same sense must not mirror back.
        s.Frame();
        s.Frame();

        EXPECT_TRUE(Near(s.Crowd(leader).direction, {c.drag.x, 0, c.drag.y}));
        // Works as an exclusive or: the flag flips exactly in the cases that mirror.
        EXPECT_EQ(s.Crowd(leader).scaleSide, c.scaleSide != c.mirrors);
        EXPECT_EQ(s.ChildScales(leader), MovementTest::ChildScalesMirrored(c.mirrors));
    }
}

// The same input runs with and without the event, so the run still in play proves that the press
// and drag would have had an effect.
TEST(PlayerControllerSystem, CrowdThatCannotMoveIgnoresThePointerAndStands) {
    for (const bool cantMove : {false, true}) {
        SCOPED_TRACE(cantMove ? "level ended" : "still playing");
        MovementScene s;
        const Vec3 start(2, 0, 3);
        const ObjectRef leader = s.AddPlayer(start, {.speed = kSpeed, .bounds = kBounds, .direction = {3, 0, 0}});
        // The system is kept by reference because it holds a `startTouchPos` of its own beside the
        // one in PlayerTag, and a barred crowd must leave both at zero.
        auto& steering = s.Start<PlayerControllerSystem>();
        // Called for its effect: asking for the component puts it on the entity, and its presence
        // is what bars movement.
        if (cantMove) s.World().Get<PlayerCantMoveEvent>(s.EntityOf(leader));

        s.pointer.Press({300, 300});
        s.Frame();
        s.pointer.MoveTo({250, 300});
        s.Frame();

        const UnitParentComponent& crowd = s.Crowd(leader);
        const Vec3 anchor = s.World().Get<PlayerTag>(s.EntityOf(leader)).startTouchPos;
        if (cantMove) {
            EXPECT_TRUE(Near(s.Position(leader), start));
            EXPECT_TRUE(Near(crowd.direction, {3, 0, 0}));
            EXPECT_FALSE(crowd.scaleSide);
            EXPECT_EQ(s.ChildScales(leader), MovementTest::kChildScales);
            EXPECT_TRUE(Near(anchor, {0, 0, 0}));
            EXPECT_TRUE(Near(steering.startTouchPos, {0, 0, 0}));
        } else {
            // One step east on the old heading while pressing, one step back west on the drag.
            EXPECT_TRUE(Near(s.Position(leader), start));
            EXPECT_TRUE(Near(crowd.direction, {-50, 0, 0}));
            EXPECT_TRUE(crowd.scaleSide);
            EXPECT_TRUE(Near(anchor, {300, 0, 300}));
        }
    }
}

// In the game's own pipeline a drag to the right takes the player's crowd east
// from where the level put it.
TEST(PlayerControllerSystem, SteersThePlayersCrowdInTheGameController) {
    SetupTest::SetupScene s;
    s.StartWithController();
    s.Frame();
    const Entity player = s.Crowds().at(0);
    // Stops the test here if the first crowd is not the player's, since everything below steers
    // and measures that crowd.
    ASSERT_TRUE(s.World().Has<PlayerTag>(player));
    const ObjectRef leader = s.World().Get<UnitParentComponent>(player).transform.object;
    const Vec3 start = s.engine.scene.WorldPosition(leader);

    // The press lasts one frame and sets the anchor. `start` was read before it, and the expected
    // distance counts just the 30 drag frames, so this frame must not move the crowd.
    s.engine.pointer = {.downThisFrame = true, .held = true, .position = {100, 100}};
    s.Frame();
    for (int frame = 0; frame < 30; ++frame) {
        // `downThisFrame` has to be false again: a fresh press would put the anchor under the
        // pointer and leave no offset to steer by.
        s.engine.pointer = {.downThisFrame = false, .held = true, .position = {180, 100}};
        s.Frame();
    }
    const Vec3 moved = s.engine.scene.WorldPosition(leader) - start;
    const float speed = s.World().Get<UnitParentComponent>(player).speed;
    EXPECT_TRUE(Near(moved, {30 * speed * SetupTest::kFrame, 0, 0}));
}
