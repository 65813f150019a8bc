/*
 * Checks how a crowd is laid out and its colliders and area circle are sized after a change in its
 * units, and what follows when none are left. Each case builds a fresh FormationWorld, so no
 * events or entities carry over, then adds its crowds, runs the systems once and reads back the
 * scene and records. The change event that AddCrowd attaches is what sets the work off, and it is
 * gone after the run. Wins, losses and camera updates are read as counts of event records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/systems/movement/CrowdWorld.h"
#include "game/systems/movement/UnitColumnSystem.h"
#include "game/systems/movement/UnitParentColliderSystem.h"

using namespace Platform;
using namespace Ecs;
using namespace CrowdTest;

namespace {

// The two formation systems in their pipeline order.
struct FormationWorld : CrowdWorld {
    FormationWorld() {
        Add<UnitParentColliderSystem>();
        Add<UnitColumnSystem>();
    }
};

}  // namespace

// Unit i of N stands at i * 360 / N degrees, measured from +x towards +z. With five units the
// radius is 5 / 40 = 0.125 and unit 1 is at 72°, so x = 0.125 * cos 72° = 0.0386 and z = 0.125 *
// sin 72° = 0.1189.
TEST(UnitColumnSystem, PutsEveryUnitOnOneRingThatGrowsWithTheCrowd) {
    struct Case {
        int units;
        bool player;
        std::vector<Vec3> slots;  // children 1 to N, leader-local
    };
    // Unit N always sits at 360°, on the leader's +x axis; the ring's radius is N / 40.
    const Case cases[] = {
        {1, true, {{0.025f, 0, 0}}},
        {4, false, {{0, 0, 0.1f}, {-0.1f, 0, 0}, {0, 0, -0.1f}, {0.1f, 0, 0}}},
        {5,
         true,
         {{0.0386271f, 0, 0.1188821f},
          {-0.1011271f, 0, 0.0734732f},
          {-0.1011271f, 0, -0.0734732f},
          {0.0386271f, 0, -0.1188821f},
          {0.125f, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " units");
        FormationWorld w;
        // The leader stands away from the origin and is turned, so the expected slots hold only in
        // its local space.
        const Crowd crowd =
            w.AddCrowd({.units = c.units, .player = c.player, .playerId = c.player ? 0 : 1, .at = Vec3(3, 0, 4)});
        // Wipes the stored count, so the check below passes only if the run counts the units
        // afresh.
        w.CrowdRecord(crowd).unitsCount = 0;

        w.Run();

        const auto units = UnitsOf(w.engine.scene, crowd.leader);
        for (std::size_t i = 0; i < units.size(); ++i)
            EXPECT_TRUE(Near(w.engine.scene.LocalPosition(units[i]), c.slots[i])) << "unit " << i + 1;
        // The body is a child of the leader too, but it must stay at the centre and take no slot
        // on the ring.
        EXPECT_TRUE(Near(w.engine.scene.LocalPosition(crowd.body), Vec3(0)));
        EXPECT_EQ(w.CrowdRecord(crowd).unitsCount, c.units);
        EXPECT_FALSE(w.world.Has<UnitsChangedEvent>(crowd.entity));
        // The camera hears of the player's crowd only.
        EcsFilter& counts = w.world.GetFilter(RecordMask::Of<CameraCountEvent>(), {});
        // An assertion that stops the test, because First() below needs a record to return.
        ASSERT_EQ(counts.Count(), c.player ? 1u : 0u);
        if (c.player) {
            EXPECT_EQ(w.world.Get<CameraCountEvent>(counts.First()).unitsCount, c.units);
        }
    }
}

TEST(UnitColumnSystem, LeavesACrowdWithoutAChangeWhereItStands) {
    FormationWorld w;
    const Crowd crowd = w.AddCrowd({.units = 3, .changed = false});
    const ObjectRef unit = UnitsOf(w.engine.scene, crowd.leader)[0];
    // About 0.99 from the leader, while a ring of three has radius 3 / 40 = 0.075, so any new
    // layout would visibly move the unit.
    w.engine.scene.SetLocalPosition(unit, Vec3(0.7f, 0, 0.7f));
    w.Run();
    EXPECT_TRUE(Near(w.engine.scene.LocalPosition(unit), Vec3(0.7f, 0, 0.7f)));
}

// For the known types the capsule's radius is N / 18, and for every type the trigger's is N / 29.
// The circle depends on the type as well: one sword gives 1 / 39 + 0.4, about 0.426.
TEST(UnitParentColliderSystem, SizesTheBodyTheTriggerAndTheAreaCircleByCountAndType) {
    struct Case {
        const char* name;
        int unitType;
        int units;
        float capsule;
        float circle;  // radius; 0: every point on the leader
    };
    const Case cases[] = {
        {"one sword", kSword, 1, 1.0f / 18, 1.0f / 39 + 0.4f},
        {"ten archers", kArcher, 10, 10.0f / 18, 1.25f},
        {"ten wizards", kWizard, 10, 10.0f / 18, 0.93f},
        // A type with no circle of its own keeps its authored capsule.
        {"ten of an unknown type", 7, 10, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormationWorld w;
        const Crowd crowd = w.AddCrowd({.units = c.units, .unitType = c.unitType});

        w.Run();

        Scene& scene = w.engine.scene;
        EXPECT_FLOAT_EQ(scene.Get(crowd.leader).capsule()->radius, c.capsule);
        // Holds for the unknown type too: ten units give 10 / 29, about 0.345, even though that
        // crowd's capsule keeps its 0.5.
        EXPECT_FLOAT_EQ(scene.Get(crowd.trigger).sphere()->radius, static_cast<float>(c.units) / 29);
        const std::vector<Vec3>& points = scene.Get(crowd.circle).line()->points;
        // 360° in steps of 8° makes 45 points. The count must be right before the fixed indices
        // below are read.
        ASSERT_EQ(points.size(), 45u);
        // Without a circle the points lie exactly on the leader, height included, so the 0.02
        // height below does not apply.
        if (c.circle == 0) {
            for (const Vec3& p : points) EXPECT_EQ(p, Vec3(0));
            continue;
        }
        const float r = c.circle;
        for (const Vec3& p : points) {
            EXPECT_FLOAT_EQ(p.y, 0.02f);
            EXPECT_NEAR(std::hypot(p.x, p.z), r, 1e-5f);
        }
        // One point every 8°, from 0° to 352°: the circle stops one step short of closing.
        EXPECT_TRUE(Near(points[0], Vec3(r, 0.02f, 0)));
        // Index times 8° gives the angle: point 15 is at 120°, point 30 at 240° and point 44 at
        // 352°. The signs of z fix the direction, from +x towards +z.
        EXPECT_TRUE(Near(points[15], Vec3(-0.5f * r, 0.02f, 0.8660254f * r)));
        EXPECT_TRUE(Near(points[30], Vec3(-0.5f * r, 0.02f, -0.8660254f * r)));
        EXPECT_TRUE(Near(points[44], Vec3(0.9902681f * r, 0.02f, -0.1391731f * r)));
    }
}

// What the player and the others feel and see when a crowd loses its last unit.
TEST(UnitColumnSystem, EliminatesACrowdWithNoUnitsLeft) {
    struct Case {
        const char* name;
        bool playerWiped;
        int killerId;
        bool secondRival;  // another rival still stands
        bool killEffect;   // the player made the kill: success pattern and kill effect
        bool win, lose;
    };
    // The kill effect depends on the killer being player 0, the win on no rival being left. In the
    // third row killer 2 has no crowd in the scene, and the player still wins, without effect or
    // haptics.
    const Case cases[] = {
        {"last rival, killed by the player", false, 0, false, true, true, false},
        {"a rival killed by the player, another left", false, 0, true, true, false, false},
        {"last rival, killed by another rival", false, 2, false, false, true, false},
        {"the player, killed by a rival", true, 1, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormationWorld w;
        const Vec3 at(2, 0, -3);  // where the victim stands; the others stand well apart
        const Vec3 apart(-4, 0, 4);
        // Only the victim has no units and carries the change event. The survivor gets the same
        // killerId here, but without the event it is never stored.
        const Crowd player = w.AddCrowd({.units = c.playerWiped ? 0 : 3,
                                         .player = true,
                                         .playerId = 0,
                                         .changed = c.playerWiped,
                                         .killerId = c.killerId,
                                         .at = c.playerWiped ? at : apart});
        const Crowd rival = w.AddCrowd({.units = c.playerWiped ? 2 : 0,
                                        .playerId = 1,
                                        .changed = !c.playerWiped,
                                        .killerId = c.killerId,
                                        .at = c.playerWiped ? apart : at});
        if (c.secondRival) w.AddCrowd({.units = 2, .playerId = 2, .changed = false, .at = -apart});
        const Crowd& victim = c.playerWiped ? player : rival;

        w.Run();

        EXPECT_FALSE(w.world.IsAlive(victim.entity));
        EXPECT_TRUE(w.world.IsAlive((c.playerWiped ? rival : player).entity));
        // Compares the whole list, so a repeated pattern fails as well as a wrong one.
        EXPECT_EQ(w.Felt(), c.killEffect ? std::vector{HapticPattern::Success} : std::vector<HapticPattern>{});
        const auto effects = w.Roots("KillEffect");
        ASSERT_EQ(effects.size(), c.killEffect ? 1u : 0u);
        if (c.killEffect) {
            EXPECT_TRUE(Near(w.engine.scene.WorldPosition(effects[0]), at + Vec3(0, 0.3f, 0)));
            // The template is turned by 45°, so this shows that the effect is placed unrotated and
            // does not keep its template's rotation.
            EXPECT_EQ(w.engine.scene.WorldRotation(effects[0]), IdentityRotation());
        }
        EXPECT_EQ(w.Count<WinEvent>(), c.win ? 1u : 0u);
        EXPECT_EQ(w.Count<LoseEvent>(), c.lose ? 1u : 0u);
        // A wiped-out player crowd sends the camera no count of zero; the event is left out
        // altogether.
        EXPECT_EQ(w.Count<CameraCountEvent>(), 0u);

        // Label and leaderboard row go with the frame; the leader half a second after the elimination.
        w.engine.Frame(0.1f);
        EXPECT_FALSE(w.engine.scene.Exists(victim.label));
        EXPECT_FALSE(w.engine.scene.Exists(victim.row));
        // With the frame above these make 0.4 seconds, and the leader must still be there. The
        // fifth frame reaches 0.5 and removes it.
        for (int i = 0; i < 3; ++i) w.engine.Frame(0.1f);
        EXPECT_TRUE(w.engine.scene.Exists(victim.leader));
        w.engine.Frame(0.1f);
        EXPECT_FALSE(w.engine.scene.Exists(victim.leader));
    }
}

// The player's last unit and the last rival's last unit fall in the same frame:
// the outcome follows the order in which the two crowds are laid out.
TEST(UnitColumnSystem, BothLastCrowdsWipedOutInOneFrameFollowTheirOrder) {
    struct Case {
        const char* name;
        bool rivalFirst;
        bool win;
    };
    // With the rival first, its elimination finds the player's crowd and records a win, then the
    // player's own records a loss. With the player first, the loss comes first and the rival's
    // elimination finds no player to award a win to.
    const Case cases[] = {
        {"rival first: it still sees the player standing", true, true},
        {"player first: nobody is left to win", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormationWorld w;
        // Both crowds keep the default changed = true, so both are eliminated in the same run,
        // each naming the other as its killer.
        const CrowdDesc player{.units = 0, .player = true, .playerId = 0, .killerId = 1};
        const CrowdDesc rival{.units = 0, .playerId = 1, .killerId = 0};
        // The order of the AddCrowd calls is the order in which the run meets the crowds.
        if (c.rivalFirst) {
            w.AddCrowd(rival);
            w.AddCrowd(player);
        } else {
            w.AddCrowd(player);
            w.AddCrowd(rival);
        }

        w.Run();

        EXPECT_EQ(w.Count<WinEvent>(), c.win ? 1u : 0u);
        // The loss is recorded in both orders, so in the first case a win and a loss exist side by
        // side.
        EXPECT_EQ(w.Count<LoseEvent>(), 1u);
        EXPECT_EQ(w.Count<UnitParentComponent>(), 0u);
    }
}
