/*
 * Drives NewEnemyControllerSystem through small scenes and compares each rival crowd's heading,
 * countdown, position and facing with worked values. A decision picks a target or a random wander,
 * stores the heading in the crowd's UnitParentComponent and restarts its `time`; frames in between
 * just travel that heading. Since decisions draw from the engine's random generator, a scene is
 * started first, then seeded, then run, and a copy of the generator predicts the draws. The last
 * test runs the whole game controller instead of a single system.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "game/systems/movement/MovementScene.h"
#include "game/systems/movement/NewEnemyControllerSystem.h"
#include "game/systems/setup/SetupScene.h"

using namespace Platform;
using namespace Ecs;
using MovementTest::kFrame;
using MovementTest::MovementScene;
using MovementTest::Near;

namespace {

// Crowds of this size or more spend one random draw on choosing between hunting and seeking
// neutrals; smaller ones skip the draw, so tests seed and predict it from this size up.
constexpr int kHuntingSize = 4;

// A crowd waiting on a long decision that never moves: a target that stays put.
UnitParentComponent StandingCrowd(int playerId) {
    return {.speed = 0, .playerId = playerId, .time = 100, .bounds = 50};
}

// Seeds so that the 1-in-7 draw of each of the next decisions of a big crowd
// gives hunting (true) or neutral seeking (false).
void SeedHunting(MovementScene& s, std::vector<bool> hunts) {
    // The list is captured by value, so the predicate holds its own copy of the wanted outcomes.
    s.SeedWhere([hunts](Random& r) {
        // Each entry consumes one draw: 0 means seeking neutrals, anything else hunting. The
        // sequence lines up with successive decisions because a chase takes no further draw; a
        // wander takes three more and would shift the entries after it.
        for (bool hunt : hunts)
            if ((r.Range(0, 7) != 0) != hunt) return false;
        return true;
    });
}

}  // namespace

// A chase must store the unnormalized offset to its target, so both the choice and the exact
// heading are checked. Each case runs one frame, in which the crowd decides and then already
// counts that frame off its new time.
TEST(NewEnemyControllerSystem, DecisionChasesTheRightTargetOrWanders) {
    enum class Outcome { Chase, Wander };
    struct Case {
        const char* name;
        int units;
        bool huntingDraw;          // for crowds of 4 or more
        std::vector<Vec3> rivals;  // the other crowds, in filter order
        std::optional<Vec3> player;
        std::vector<Vec3> neutrals;
        Outcome outcome;
        Vec3 target{0, 0, 0};  // of a chase
        // Distances in the case names are measured from here: a rival at x = 7.9 is 2.9 away, one
        // at x = 8 exactly 3. The last case moves the crowd to (0.5, 0, 0.5) to bring the origin
        // within about 0.71.
        Vec3 at{5, 0, 5};      // where the deciding crowd stands
    };
    // About 49.5 from the deciding crowd, so hunting the player instead of a nearby rival would
    // give a plainly different heading.
    const Vec3 farPlayer(40, 0, 40);
    const Case cases[] = {
        {"3 units never hunt, not even a rival 2.9 away", 3, true, {{7.9f, 0, 5}}, farPlayer, {}, Outcome::Wander},
        {"4 units hunt a rival 2.9 away", 4, true, {{7.9f, 0, 5}}, farPlayer, {}, Outcome::Chase, {7.9f, 0, 5}},
        {"a rival exactly 3 away is still preferred", 4, true, {{8, 0, 5}}, farPlayer, {}, Outcome::Chase, {8, 0, 5}},
        {"a rival 3.1 away loses to the player 50 away",
         4,
         true,
         {{8.1f, 0, 5}},
         Vec3(5, 0, 55),
         {},
         Outcome::Chase,
         {5, 0, 55}},
        {"with no other rival the player is hunted", 5, true, {}, Vec3(-10, 0, 3), {}, Outcome::Chase, {-10, 0, 3}},
        {"with no player a rival 3.1 away stays the target",
         4,
         true,
         {{8.1f, 0, 5}},
         std::nullopt,
         {},
         Outcome::Chase,
         {8.1f, 0, 5}},
        {"with nobody else to hunt it wanders", 4, true, {}, std::nullopt, {}, Outcome::Wander},
        {"a player on the world origin far off is no target", 4, true, {}, Vec3(0, 0, 0), {}, Outcome::Wander},
        {"the nearest rival; of two as near, the earlier",
         4,
         true,
         {{7.5f, 0, 5}, {6, 0, 5}, {4, 0, 5}},
         farPlayer,
         {},
         Outcome::Chase,
         {6, 0, 5}},
        {"of two as near the earlier, the other way round",
         4,
         true,
         {{7.5f, 0, 5}, {4, 0, 5}, {6, 0, 5}},
         farPlayer,
         {},
         Outcome::Chase,
         {4, 0, 5}},
        {"a target above gives a climbing heading",
         4,
         true,
         {{7, 1.5f, 5}},
         farPlayer,
         {},
         Outcome::Chase,
         {7, 1.5f, 5}},
        {"a big crowd seeks neutrals on one draw in seven",
         6,
         false,
         {{6, 0, 5}},
         farPlayer,
         {{5.5f, 0, 5.5f}},
         Outcome::Chase,
         {5.5f, 0, 5.5f}},
        {"a big crowd finding no neutral wanders", 4, false, {{6, 0, 5}}, farPlayer, {}, Outcome::Wander},
        {"a small crowd goes for the neutral beside it",
         2,
         false,
         {},
         farPlayer,
         {{5.6f, 0, 5.3f}},
         Outcome::Chase,
         {5.6f, 0, 5.3f}},
        {"the nearer of two neutrals",
         2,
         false,
         {},
         farPlayer,
         {{5.8f, 0, 5}, {5.3f, 0, 5}},
         Outcome::Chase,
         {5.3f, 0, 5}},
        {"a neutral just outside the sweep is not seen", 2, false, {}, farPlayer, {{6.4f, 0, 5}}, Outcome::Wander},
        {"a close neutral on the world origin is chased",
         2,
         false,
         {},
         farPlayer,
         {{0, 0, 0}},
         Outcome::Chase,
         {0, 0, 0},
         {0.5f, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovementScene s;
        // With speed 0 the crowd stays at `c.at`, so the expected heading is simply target minus
        // start.
        const ObjectRef rival = s.AddRival(c.at, {.speed = 0, .unitsCount = c.units, .playerId = 1, .bounds = 50});
        // Ids start at 2 because the deciding crowd has 1, and adding the rivals in list order is
        // what makes "the earlier" of two equally near ones meaningful.
        for (std::size_t i = 0; i < c.rivals.size(); ++i)
            s.AddRival(c.rivals[i], StandingCrowd(2 + static_cast<int>(i)));
        if (c.player) s.AddPlayer(*c.player, {});
        for (Vec3 at : c.neutrals) s.AddNeutral(at);
        s.Start<NewEnemyControllerSystem>();
        if (c.units >= kHuntingSize) SeedHunting(s, {c.huntingDraw});

        // A copy taken after seeding and before the frame, so it yields the same numbers the
        // system is about to draw without disturbing the engine's generator.
        Random expected = s.engine.random;
        // Steps past the hunting draw, which a crowd under four units never makes; otherwise the
        // wander values below would be off by one.
        if (c.units >= kHuntingSize) expected.Range(0, 7);
        s.Frame();

        const UnitParentComponent& crowd = s.Crowd(rival);
        if (c.outcome == Outcome::Chase) {
            EXPECT_TRUE(Near(crowd.direction, c.target - c.at));
            EXPECT_FLOAT_EQ(crowd.time, 0.8f - kFrame);
        } else {
            // Time, x and z must be read in the order the system draws them. The heading is then
            // compared with zero tolerance, since it should be the very same numbers.
            const float time = expected.Range(1.0f, 3.0f);
            const float x = expected.Range(-1.0f, 1.0f);
            const float z = expected.Range(-1.0f, 1.0f);
            EXPECT_TRUE(Near(crowd.direction, {x, 0, z}, 0));
            EXPECT_FLOAT_EQ(crowd.time, time - kFrame);
        }
        // Equal states prove the number of draws as well: none for a small crowd's chase, one for
        // a big crowd's, and three more for a wander.
        EXPECT_EQ(s.engine.random.State(), expected.State()) << "draws other than the decision's own";
    }
}

// Facing follows the sign of the heading's x, and units are mirrored only when that differs from
// the current `scaleSide`, where false means right. An x of exactly 0 falls on the west side.
TEST(NewEnemyControllerSystem, UnitsFaceTheNewHeadingAtADecision) {
    struct Case {
        const char* name;
        bool scaleSide;
        Vec3 player;  // the hunted target; the rival stands at (5, 0, 5)
        bool mirrors;
    };
    const Case cases[] = {
        {"heading east while facing right", false, {10, 0, 5}, false},
        {"heading west while facing right", false, {0, 0, 5}, true},
        {"heading due north counts as west", false, {5, 0, 10}, true},
        {"heading east while facing left", true, {10, 0, 5}, true},
        {"heading west while facing left", true, {0, 0, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovementScene s;
        const ObjectRef rival = s.AddRival(
            {5, 0, 5}, {.speed = 0, .scaleSide = c.scaleSide, .unitsCount = kHuntingSize, .playerId = 1, .bounds = 50});
        s.AddPlayer(c.player, {});
        s.Start<NewEnemyControllerSystem>();
        SeedHunting(s, {true});
        s.Frame();

        // The inequality works as an exclusive or: a crowd that started with false and mirrors
        // must end with true, and one that does not mirror keeps its value.
        EXPECT_EQ(s.Crowd(rival).scaleSide, c.scaleSide != c.mirrors);
        EXPECT_EQ(s.ChildScales(rival), MovementTest::ChildScalesMirrored(c.mirrors));
    }
}

// Travel is speed times frame time along the normalized heading: at speed 2 a 0.1 s frame covers
// 0.2, so heading (3, 0, 4), of length 5, gives (0.12, 0, 0.16). The square limits x and z
// separately: from (9.95, 0, -9.95) the diagonal step would reach about 10.09 on both axes and is
// held at 10.
TEST(NewEnemyControllerSystem, RivalTravelsItsHeadingInsideItsSquare) {
    struct Case {
        const char* name;
        Vec3 start;
        Vec3 direction;
        Vec3 end;
        bool decidesNext;  // pushed back at the edge: a decision is due
    };
    const Case cases[] = {
        {"along its heading at its speed", {0, 0, 0}, {3, 0, 4}, {0.12f, 0, 0.16f}, false},
        {"a heading with height climbs", {0, 0, 0}, {0, 3, 4}, {0, 0.12f, 0.16f}, false},
        {"a heading below the threshold stands", {1, 0, 1}, {0.000005f, 0, 0}, {1, 0, 1}, false},
        {"held on the corner of its square", {9.95f, 0, -9.95f}, {1, 0, -1}, {10, 0, -10}, true},
        {"held on the edge along z", {3, 0, 9.9f}, {0, 0, 1}, {3, 0, 10}, true},
        {"outside the player's circle but inside its square", {9.9f, 0, 9.9f}, {-1, 0, 0}, {9.7f, 0, 9.9f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovementScene s;
        const ObjectRef rival =
            s.AddRival(c.start, {.speed = 2, .playerId = 1, .time = 5, .bounds = 10, .direction = c.direction});
        s.Start<NewEnemyControllerSystem>();
        s.Frame();
        EXPECT_TRUE(Near(s.Position(rival), c.end));
        EXPECT_TRUE(Near(s.Crowd(rival).direction, c.direction)) << "no decision while time is left";
        if (c.decidesNext) {
            // Being held at the edge zeroes the countdown but leaves the heading alone; the new
            // decision comes a frame later.
            EXPECT_EQ(s.Crowd(rival).time, 0);
            s.Frame();
            EXPECT_FALSE(Near(s.Crowd(rival).direction, c.direction)) << "decided on the next frame";
        } else {
            EXPECT_FLOAT_EQ(s.Crowd(rival).time, 5 - kFrame);
        }
    }
}

// The player is moved right after the first decision. The rival must keep heading for (10, 0, 0)
// until its countdown runs out, then aim from where it stands at the new place.
TEST(NewEnemyControllerSystem, AChaseAimsWhereTheTargetStoodUntilTheNextDecision) {
    MovementScene s;
    const ObjectRef rival =
        s.AddRival({0, 0, 0}, {.speed = 1, .unitsCount = kHuntingSize, .playerId = 1, .bounds = 50});
    const ObjectRef player = s.AddPlayer({10, 0, 0}, {});
    s.Start<NewEnemyControllerSystem>();
    // Two entries, because the test spans exactly two decisions and both must hunt.
    SeedHunting(s, {true, true});
    s.Frame();
    EXPECT_TRUE(Near(s.Crowd(rival).direction, {10, 0, 0}));

    s.engine.scene.SetWorldPosition(player, {0, 0, 10});
    int framesToDecision = 0;
    // The deciding frame leaves 0.7 s, so seven more bring the time to about zero and the eighth
    // decides, or the ninth if rounding leaves a sliver. If none decides, the count stays 0 and
    // the lower bound fails.
    for (int frame = 1; frame <= 20 && framesToDecision == 0; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Both the countdown and the position are read before the frame, which overwrites the one
        // and moves the crowd after aiming from the other.
        const bool due = s.Crowd(rival).time <= 0;
        const Vec3 from = s.Position(rival);
        s.Frame();
        if (!due) {
            EXPECT_TRUE(Near(s.Crowd(rival).direction, {10, 0, 0}));
            continue;
        }
        EXPECT_TRUE(Near(s.Crowd(rival).direction, Vec3(0, 0, 10) - from));
        framesToDecision = frame;
    }
    // 0.8 s of 0.1 s frames, give or take the rounding of the countdown.
    EXPECT_GE(framesToDecision, 8);
    EXPECT_LE(framesToDecision, 9);
}

// In the game's own pipeline every rival decides on its first run and stays in
// its square however long it wanders.
TEST(NewEnemyControllerSystem, RivalsDecideAndStayInTheirSquareInTheGameController) {
    SetupTest::SetupScene s;
    s.StartWithController();
    s.Frame();
    std::vector<Entity> rivals;
    for (Entity crowd : s.Crowds())
        if (s.World().Has<EnemyTag>(crowd)) rivals.push_back(crowd);
    ASSERT_EQ(rivals.size(), 3u);
    for (Entity rival : rivals) {
        const auto& crowd = s.World().Get<UnitParentComponent>(rival);
        // A positive time and a non-zero heading together show that a decision was made in this
        // first frame.
        EXPECT_GT(crowd.time, 0);
        EXPECT_GT(glm::length(crowd.direction), 0);
    }
    for (int frame = 0; frame < 600; ++frame) s.Frame();
    for (Entity rival : rivals) {
        const auto& crowd = s.World().Get<UnitParentComponent>(rival);
        const Vec3 at = s.engine.scene.WorldPosition(crowd.transform.object);
        // Each axis is checked on its own against the crowd's own bounds, since the limit is a
        // square: a corner is allowed although it lies farther from the centre.
        EXPECT_LE(std::abs(at.x), crowd.bounds);
        EXPECT_LE(std::abs(at.z), crowd.bounds);
    }
}
