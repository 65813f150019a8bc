/*
 * Checks how neutrals wander: they walk their heading while their time counts down, take a random
 * new one when it has run out, stay inside the level's square, and lose their entity once their
 * object is gone. Levels and neutrals are placed first, because Start converts what exists by
 * then, and each Frame after that is one run of the system. Expected headings come from a copy of
 * the engine's random generator. The last test runs the game's own pipeline on a SetupScene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/systems/movement/MovementScene.h"
#include "game/systems/movement/NeutralControllerSystem.h"
#include "game/systems/setup/SetupScene.h"

using namespace Platform;
using namespace Ecs;
using MovementTest::kFrame;
using MovementTest::MovementScene;
using MovementTest::Near;

namespace {

constexpr float kLevelBounds = 10;  // neutrals stay within 9.7 of the centre lines

}  // namespace

TEST(NeutralControllerSystem, ANewHeadingEndsThePassForTheNeutralsAfterIt) {
    struct Case {
        const char* name;
        std::vector<float> times;  // of three neutrals, in filter order
        int reheads;               // which one takes a new heading; -1 none
    };
    // A time of zero or less is due. In the row 5, -1, 0 the first neutral walks 0.1 and drops to
    // 4.9, the second takes a new heading and ends the pass, and the third keeps both its place
    // and its time of 0, although it is due as well.
    const Case cases[] = {
        {"none due: all walk", {5, 5, 5}, -1}, {"the first due: nobody walks", {0, 5, 5}, 0},
        {"the middle one due", {5, 0, 5}, 1},  {"two due: only the first of them", {5, -1, 0}, 1},
        {"the last one due", {5, 5, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovementScene s;
        s.AddLevel(kLevelBounds);
        std::vector<ObjectRef> neutrals;
        std::vector<Vec3> starts;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            // The neutrals stand 2 apart on x and walk along z, so a step taken by the wrong one
            // shows up.
            starts.push_back(Vec3(2.0f * static_cast<float>(i), 0, 0));
            neutrals.push_back(s.AddNeutral(starts.back(), {.speed = 1, .time = c.times[i], .direction = {0, 0, 1}}));
        }
        s.Start<NeutralControllerSystem>();
        // Must be a copy, taken after Start and before the frame: it then makes the same draws as
        // the system without advancing the engine's generator.
        Random expected = s.engine.random;
        s.Frame();

        for (int i = 0; i < static_cast<int>(neutrals.size()); ++i) {
            SCOPED_TRACE("neutral " + std::to_string(i));
            const ObjectRef neutral = neutrals[static_cast<std::size_t>(i)];
            const NeutralTag& tag = s.Neutral(neutral);
            const Vec3 start = starts[static_cast<std::size_t>(i)];
            const float time = c.times[static_cast<std::size_t>(i)];
            if (c.reheads == -1 || i < c.reheads) {
                EXPECT_TRUE(Near(s.Position(neutral), start + Vec3(0, 0, kFrame)));
                EXPECT_FLOAT_EQ(tag.time, time - kFrame);
            } else if (i == c.reheads) {
                // The draws must come in the system's order: time, then x, then z. They are made
                // only for the neutral that takes a new heading, so when none is due the final
                // state check also shows that nothing was drawn.
                const float newTime = expected.Range(3.0f, 6.0f);
                const float x = expected.Range(-1.0f, 1.0f);
                const float z = expected.Range(-1.0f, 1.0f);
                EXPECT_EQ(tag.time, newTime);
                // Zero tolerance: the heading is stored just as drawn, not scaled to length 1.
                // Only the body's facing below is compared with the normalised vector.
                EXPECT_TRUE(Near(tag.direction, {x, 0, z}, 0));
                EXPECT_TRUE(Near(s.Position(neutral), start)) << "no step on the frame of a new heading";
                const ObjectRef body = s.engine.scene.Child(neutral, 0);
                EXPECT_TRUE(Near(s.engine.scene.Forward(body), glm::normalize(tag.direction)));
                EXPECT_TRUE(Near(s.engine.scene.Forward(neutral), {0, 0, 1})) << "only the body turns";
            } else {
                EXPECT_TRUE(Near(s.Position(neutral), start));
                EXPECT_EQ(tag.time, time);
            }
        }
        EXPECT_EQ(s.engine.random.State(), expected.State()) << "draws other than one new heading's";
    }
}

TEST(NeutralControllerSystem, NeutralWalksItsHeadingInsideTheLevelsSquare) {
    struct Case {
        const char* name;
        Vec3 start;
        Vec3 direction;
        Vec3 end;
        bool reheadsNext;  // held at the edge: a new heading is due
        std::vector<float> levels{kLevelBounds};
    };
    // One step is speed 2 * 0.1 s = 0.2. Along a diagonal that gives 0.2 / √2, about 0.141, on
    // each axis. The heading (0.5, 0, -0.5) is shorter than 1, so this also shows that its length
    // does not affect the speed.
    const float d = 0.2f / std::sqrt(2.0f);
    // The limit is the bounds less 0.3, applied to x and z separately. From 9.65 a step of 0.2
    // would reach 9.85 and is held at 9.7; in the corner 9.6 + 0.141 = 9.741 is held on both axes.
    // The zero heading needs care in the system, since normalising it would give no valid
    // direction.
    const Case cases[] = {
        {"straight along x at its speed", {0, 0, 0}, {1, 0, 0}, {0.2f, 0, 0}, false},
        {"a diagonal heading walks no faster", {0, 0, 0}, {0.5f, 0, -0.5f}, {d, 0, -d}, false},
        {"a zero heading stands", {1, 0, 1}, {0, 0, 0}, {1, 0, 1}, false},
        {"held on the east edge, 0.3 inside the level's", {9.65f, 0, 0}, {1, 0, 0}, {9.7f, 0, 0}, true},
        {"held on the west edge", {-9.65f, 0, 2}, {-1, 0, 0}, {-9.7f, 0, 2}, true},
        {"held in a corner, far outside a circle of that size", {9.6f, 0, -9.6f}, {1, 0, -1}, {9.7f, 0, -9.7f}, true},
        {"held on the north edge, its height kept", {0, 3, 9.6f}, {0, 0, 1}, {0, 3, 9.7f}, true},
        {"with two levels the last one's square", {4.65f, 0, 0}, {1, 0, 0}, {4.7f, 0, 0}, true, {20, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovementScene s;
        // Levels are added in list order and the last one counts: bounds of 5 put the edge at 4.7,
        // though the first level would allow 19.7.
        for (float bounds : c.levels) s.AddLevel(bounds);
        const ObjectRef neutral = s.AddNeutral(c.start, {.speed = 2, .time = 5, .direction = c.direction});
        s.Start<NeutralControllerSystem>();
        s.Frame();
        EXPECT_TRUE(Near(s.Position(neutral), c.end));
        const NeutralTag& tag = s.Neutral(neutral);
        // Being held at the edge leaves the heading as it was; only the time is cut short.
        EXPECT_TRUE(Near(tag.direction, c.direction));
        if (c.reheadsNext) {
            // Zero makes the neutral due on the next frame. It takes a new heading there without a
            // step, which is why the position further down has not changed. The new time is drawn
            // from 3 to 6, hence the lower bound of 3.
            EXPECT_EQ(tag.time, 0);
            s.Frame();
            EXPECT_GE(tag.time, 3) << "a new heading on the next frame";
            EXPECT_TRUE(Near(s.Position(neutral), c.end));
        } else {
            EXPECT_FLOAT_EQ(tag.time, 5 - kFrame);
        }
    }
}

TEST(NeutralControllerSystem, RemovesTheEntityOfANeutralWhoseObjectIsGone) {
    struct Case {
        const char* name;
        float firstTime;   // of the neutral ahead of the recruited one
        int removedOnRun;  // runs after the object's destruction
    };
    // In the second row the first neutral's 0.1 is used up by the opening frame. On run 1 it is
    // due, and its new heading ends the pass before the recruited one is reached; run 2 gets there
    // and removes the entity.
    const Case cases[] = {
        {"on the next run, the pass going on past it", 5, 1},
        {"a run later when a new heading ahead of it ends the pass", kFrame, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovementScene s;
        s.AddLevel(kLevelBounds);
        const ObjectRef first = s.AddNeutral({0, 0, 0}, {.speed = 1, .time = c.firstTime, .direction = {1, 0, 0}});
        const ObjectRef recruited = s.AddNeutral({2, 0, 0}, {.speed = 1, .time = 5, .direction = {1, 0, 0}});
        const ObjectRef last = s.AddNeutral({4, 0, 0}, {.speed = 1, .time = 5, .direction = {1, 0, 0}});
        s.Start<NeutralControllerSystem>();
        // Both entities are looked up now, because once the object is destroyed it can no longer
        // lead to its entity.
        const Entity gone = s.EntityOf(recruited);
        const Entity lastEntity = s.EntityOf(last);

        // Recruiting destroys the object during a frame; it is freed at the frame's end.
        s.engine.Destroy(recruited);
        s.Frame();
        EXPECT_TRUE(s.World().IsAlive(gone)) << "lingers until the first run after the object is gone";
        for (int run = 1; run <= c.removedOnRun; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            s.Frame();
            // Alive on the runs before removedOnRun and gone on that run, so removal too early
            // fails as well as too late.
            EXPECT_EQ(s.World().IsAlive(gone), run < c.removedOnRun);
        }
        EXPECT_TRUE(s.World().IsAlive(s.EntityOf(first)));
        EXPECT_TRUE(s.World().IsAlive(lastEntity));
        // The pass reached the last one twice either way: removing a neutral does not end it.
        EXPECT_TRUE(Near(s.Position(last), Vec3(4 + 2 * kFrame, 0, 0)));
    }
}

// In the game's own pipeline the level's neutrals start walking one per frame,
// in the order they became entities.
TEST(NeutralControllerSystem, NeutralsTakeTheirFirstHeadingsOnePerFrameInTheGameController) {
    SetupTest::SetupScene s;
    s.StartWithController();
    std::vector<ObjectRef> neutrals;
    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        s.Frame();
        // The neutrals are collected once, after the first frame, and the same four are watched
        // from then on.
        if (neutrals.empty()) {
            const ObjectRef holder = s.NeutralsParent();
            for (std::size_t i = 0; i < s.engine.scene.ChildCount(holder); ++i)
                neutrals.push_back(s.engine.scene.Child(holder, i));
            ASSERT_EQ(neutrals.size(), 4u);
        }
        // A time above 0 marks a neutral that has its heading. Each new heading ends the pass, so
        // exactly one more gets there per frame: one after frame 1, all four after frame 4.
        int heading = 0;
        for (ObjectRef neutral : neutrals) heading += s.World().Get<NeutralTag>(s.EntityOf(neutral)).time > 0 ? 1 : 0;
        EXPECT_EQ(heading, frame);
    }
}
