/*
 * Starts the setup scene with varied seeds, level values and stored settings, then checks what
 * LevelInitSystem leaves behind: leaders, units, neutrals, platforms, label text, settings and the
 * analytics event. Values must be set before Start(), because placement has already happened when
 * it returns. Some tests check ranges and shares over many seeds; others replay the draws with a
 * second Random of the same seed. The replay fixes the order of draws, so an extra or swapped draw
 * fails it even when the positions look plausible.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/systems/setup/SetupScene.h"
#include "game/systems/setup/LevelInitSystem.h"
#include "platform/AnalyticsEvent.h"

using namespace Platform;
using SetupTest::SetupScene;

namespace {

constexpr float kNear = 1e-4f;

// Compares axis by axis with a tolerance, for objects whose world position passes through a parent
// and picks up rounding. Root objects here are compared exactly.
void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, kNear);
    EXPECT_NEAR(actual.y, expected.y, kNear);
    EXPECT_NEAR(actual.z, expected.z, kNear);
}

// A quaternion and its negation describe the same turn, so the absolute dot product is compared: 1
// means equal, whichever sign came out. Both inputs must have unit length.
bool SameRotation(Quat a, Quat b) { return std::abs(glm::dot(a, b)) > 1 - 1e-5f; }

// The corner squares in quadrant order: (low, low), (low, high), (high, high), (high, low).
Vec3 ExpectedCorner(Random& r, float b) {
    struct Corner {
        bool highX, highZ;
    };
    constexpr Corner kCorners[] = {{false, false}, {false, true}, {true, true}, {true, false}};
    const Corner c = kCorners[r.Range(0, 4)];
    // With b = 20 a high side draws from 10 to 20 and a low side from -20 to -10. The two draws
    // are separate statements because the order of arguments in a parenthesised call is
    // unspecified, and x must use the generator before z.
    const float x = c.highX ? r.Range(b / 2, b) : r.Range(-b, -b / 2);
    const float z = c.highZ ? r.Range(b / 2, b) : r.Range(-b, -b / 2);
    return Vec3(x, 0, z);
}

// Groups the leaders by type, 0 to 2. A replay of draws can walk this list only if the grouping
// keeps placement order, as it does when the rivals share one type.
std::vector<ObjectRef> RivalLeaders(SetupScene& s) {
    std::vector<ObjectRef> out;
    for (int t = 0; t < 3; ++t)
        for (ObjectRef o : s.Roots("RivalLeader" + std::to_string(t))) out.push_back(o);
    return out;
}

// Reads the last character of the name as a digit, so "RivalLeader2" gives 2; it holds only for
// single-digit types.
int TypeOfLeader(SetupScene& s, ObjectRef leader) { return s.engine.scene.Get(leader).name.str().back() - '0'; }

}  // namespace

TEST(LevelInitSystem, PlacesEveryCrowdAndNeutralWhereTheLevelSays) {
    struct Case {
        const char* name;
        bool randomEnemyCount;
        std::vector<int> enemyCount;
        int countMin, countMax;
        int unitsMin, unitsMax;
        int neutrals;
        std::set<std::size_t> rivalCounts;  // every count the seeds must produce, and no other
    };
    const Case cases[] = {
        {"one rival of each type", false, {1, 1, 1}, 0, 0, 2, 4, 5, {3}},
        {"fixed table with equal unit bounds", false, {0, 2, 1}, 0, 0, 4, 4, 3, {3}},
        {"random count", true, {}, 2, 4, 3, 6, 0, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<std::size_t> rivalCounts;
        // Twelve seeds give the random count enough chances to show both 2 and 3. The set is
        // compared after the loop, so a missing count fails as well as an unexpected one.
        for (std::uint64_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            SetupScene s(seed);
            auto& level = s.Level();
            level.randomEnemyCount = c.randomEnemyCount;
            level.enemyCount = c.enemyCount;
            level.enemyCountMin = c.countMin;
            level.enemyCountMax = c.countMax;
            level.enemyUnitsMin = c.unitsMin;
            level.enemyUnitsMax = c.unitsMax;
            level.neutralsCount = c.neutrals;
            s.Start();
            Scene& scene = s.engine.scene;
            const float spawnBounds = 20;  // bounds 20.5, half a unit in from the edge

            auto players = s.Roots("PlayerLeader");
            ASSERT_EQ(players.size(), 1u);
            EXPECT_EQ(scene.WorldPosition(players[0]), Vec3(1, 0, -2));
            // The player leader loses its template's 30 degree yaw, whereas the rivals below keep
            // theirs.
            EXPECT_TRUE(SameRotation(scene.WorldRotation(players[0]), IdentityRotation()));
            auto playerUnits = s.UnitsOf(players[0]);
            ASSERT_EQ(playerUnits.size(), 3u);
            for (ObjectRef u : playerUnits) {
                EXPECT_EQ(scene.Get(u).name, "Unit1");
                ExpectNear(scene.WorldPosition(u), Vec3(1, 0, -2));
                EXPECT_TRUE(SameRotation(scene.WorldRotation(u), SetupTest::UnitTemplateRotation()));
            }

            auto rivals = RivalLeaders(s);
            rivalCounts.insert(rivals.size());
            std::map<int, int> perType;
            for (ObjectRef leader : rivals) {
                const int type = TypeOfLeader(s, leader);
                ++perType[type];
                const Vec3 p = scene.WorldPosition(leader);
                EXPECT_EQ(p.y, 0);
                // Both axes must lie 10 to 20 from the centre line, which leaves the four corner
                // squares; a point such as (15, 0, 3) would fail on z.
                for (float v : {p.x, p.z}) {
                    EXPECT_GE(std::abs(v), spawnBounds / 2);
                    EXPECT_LE(std::abs(v), spawnBounds);
                }
                EXPECT_TRUE(SameRotation(scene.WorldRotation(leader), SetupTest::LeaderTemplateRotation()));
                auto units = s.UnitsOf(leader);
                EXPECT_GE(static_cast<int>(units.size()), c.unitsMin);
                // The upper bound is exclusive, so bounds 2 and 4 allow at most 3 units. With
                // equal bounds 4 and 4, unitsMax - 1 would be 3, below the minimum, and the max
                // keeps the limit at 4.
                EXPECT_LE(static_cast<int>(units.size()), std::max(c.unitsMin, c.unitsMax - 1));
                for (ObjectRef u : units) {
                    EXPECT_EQ(scene.Get(u).name, "Unit" + std::to_string(type));
                    ExpectNear(scene.WorldPosition(u), p);
                }
            }
            if (!c.randomEnemyCount) {
                for (std::size_t t = 0; t < c.enemyCount.size(); ++t) {
                    // Indexing the map creates a zero for a type without leaders, which is what
                    // the first entry of {0, 2, 1} needs.
                    EXPECT_EQ(perType[static_cast<int>(t)], c.enemyCount[t]);
                }
            }

            // The factor matches closeToPlayerCof: 0.25 times 20 gives 5, so neutrals stay between
            // -5 and 5 on both axes.
            const float r = 0.25f * spawnBounds;
            EXPECT_TRUE(s.Roots("Neutral").empty());
            if (c.neutrals == 0) continue;
            const ObjectRef holder = s.NeutralsParent();
            ASSERT_EQ(scene.ChildCount(holder), static_cast<std::size_t>(c.neutrals));
            for (std::size_t i = 0; i < scene.ChildCount(holder); ++i) {
                const Vec3 p = scene.WorldPosition(scene.Child(holder, i));
                EXPECT_LE(std::abs(p.x), r);
                EXPECT_LE(std::abs(p.z), r);
                EXPECT_NEAR(p.y, 0, kNear);
            }
        }
        EXPECT_EQ(rivalCounts, c.rivalCounts);
    }
}

// A crowd reaches 3 units in any case, since the lowest bound is 3. There a bound of 3 stops it
// (1/3); at 4 units a bound of 3 or 4 stops it (2/3 * 2/3 = 4/9); the remaining 2/9 reach 5, which
// no bound exceeds.
TEST(LevelInitSystem, RivalCrowdSizesRedrawTheirBoundBeforeEveryUnit) {
    // With a fresh bound from [3, 6) before each unit, sizes 3, 4 and 5 come
    // out 1/3, 4/9 and 2/9 of the time; one draw of the size would give 1/3 each.
    std::map<std::size_t, int> sizes;
    int crowds = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SetupScene s(seed);
        s.Level().enemyCount = {5, 5, 5};
        s.Level().enemyUnitsMin = 3;
        s.Level().enemyUnitsMax = 6;
        s.Level().neutralsCount = 0;
        s.Start();
        for (ObjectRef leader : RivalLeaders(s)) {
            ++sizes[s.UnitsOf(leader).size()];
            ++crowds;
        }
    }
    ASSERT_EQ(crowds, 600);
    EXPECT_EQ(sizes.size(), 3u);
    const std::pair<std::size_t, double> expected[] = {{3, 1.0 / 3}, {4, 4.0 / 9}, {5, 2.0 / 9}};
    for (auto [size, share] : expected) {
        SCOPED_TRACE("size " + std::to_string(size));
        // A single draw of the size would miss the shares for 4 and 5 by about 0.11, so 0.06
        // rejects it while leaving room for sampling noise over 600 crowds.
        EXPECT_NEAR(static_cast<double>(sizes[size]) / crowds, share, 0.06);
    }
}

TEST(LevelInitSystem, RandomPosOutsideCenterDrawsQuadrantThenXThenZ) {
    Engine engine({}, 77);
    Ecs::LevelInitSystem system;
    system._engine = &engine;
    Random replay(77);
    std::set<std::pair<bool, bool>> corners;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE("draw " + std::to_string(i));
        const Vec3 p = system.RandomPosOutsideCenter(10);
        // Exact equality works because both sides do the same arithmetic on the same draws. A
        // missing or extra draw would put the generators out of step from there on.
        ASSERT_EQ(p, ExpectedCorner(replay, 10));
        corners.insert({p.x > 0, p.z > 0});
    }
    EXPECT_EQ(corners.size(), 4u);
}

TEST(LevelInitSystem, SameSeedGivesTheSameSequenceOfDraws) {
    struct Case {
        const char* name;
        int neutrals;
    };
    const Case cases[] = {{"with neutrals", 3}, {"without neutrals", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupScene s(5);
        auto& level = s.Level();
        level.enemyCount = {0, 2};
        level.enemyUnitsMin = 1;
        level.enemyUnitsMax = 4;
        level.neutralsCount = c.neutrals;
        s.Start();

        // Per rival: the corner, then a bound before every unit and one that stops
        // the crowd; then x before z for every neutral. Nothing else draws.
        Random replay(5);
        auto rivals = RivalLeaders(s);
        ASSERT_EQ(rivals.size(), 2u);
        for (ObjectRef leader : rivals) {
            EXPECT_EQ(s.engine.scene.WorldPosition(leader), ExpectedCorner(replay, 20));
            // The loop condition draws a new bound each time, including the one that ends it:
            // bounds 3, 2, 2 give two units and three draws.
            std::size_t units = 0;
            while (static_cast<int>(units) < replay.Range(1, 4)) ++units;
            EXPECT_EQ(s.UnitsOf(leader).size(), units);
        }
        const float r = 5;
        for (int i = 0; i < c.neutrals; ++i) {
            const float x = replay.Range(-r, r);
            const float z = replay.Range(-r, r);
            ExpectNear(
                s.engine.scene.WorldPosition(s.engine.scene.Child(s.NeutralsParent(), static_cast<std::size_t>(i))),
                Vec3(x, 0, z));
        }
        // Matching positions would miss a further draw whose value is thrown away at the end;
        // equal generator states rule that out.
        EXPECT_EQ(s.engine.random.State(), replay.State());
    }
}

// The label shows the stored number plus one, while analytics reports the stored number itself. A
// stored 5 still counts as newbie and 6 does not.
TEST(LevelInitSystem, StoredLevelChoosesLabelEnvironmentAndPlatforms) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        const char* label;
        const char* reported;
        bool newbie;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, "LEVEL 1", "0", true},
        {"last newbie level", 5, "LEVEL 6", "5", true},
        {"first later level", 6, "LEVEL 7", "6", false},
        // Progress saturates at the largest int: its label is one more than an int holds.
        {"saturated progress", std::numeric_limits<int>::max(), "LEVEL 2147483648", "2147483647", false},
        {"lowest value an edited file can hold", std::numeric_limits<int>::min(), "LEVEL -2147483647", "-2147483648",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupScene s;
        if (c.stored) s.settings.SetInt("CurrentLevel", *c.stored);
        s.Start();
        Scene& scene = s.engine.scene;
        const auto& setup = s.SetupRecord();

        EXPECT_EQ(scene.Get(s.levelText).text()->text, c.label);
        ASSERT_EQ(s.analytics.Events().size(), 1u);
        EXPECT_EQ(s.analytics.Events()[0].name, "game_started");
        EXPECT_EQ(s.analytics.Events()[0].fields["level"].get<std::string>(), c.reported);
        EXPECT_EQ(setup.isNewbie, c.newbie);
        EXPECT_EQ(scene.ActiveSelf(s.environmentNewbie), c.newbie);
        EXPECT_EQ(scene.ActiveSelf(s.environmentLater), !c.newbie);

        auto first = s.Roots("Platform0");
        auto second = s.Roots("Platform1");
        if (!c.newbie) {
            EXPECT_TRUE(first.empty());
            EXPECT_TRUE(second.empty());
            EXPECT_EQ(setup.platformSpawnPoints, std::vector<Vec3>{Vec3(30, 0, 30)});
            continue;
        }
        // A newbie level replaces the general spawn points with the newbie ones; a later level
        // keeps the authored list.
        EXPECT_EQ(setup.platformSpawnPoints, setup.platformSpawnNewbiePoints);
        // Two copies of the first platform take the first two points, the second the next one.
        ASSERT_EQ(first.size(), 2u);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(scene.WorldPosition(first[0]), Vec3(6, 0, 6));
        EXPECT_EQ(scene.WorldPosition(first[1]), Vec3(-6, 0, 6));
        EXPECT_EQ(scene.WorldPosition(second[0]), Vec3(0, 0, -9));
        EXPECT_TRUE(SameRotation(scene.WorldRotation(second[0]), SetupTest::PlatformTemplateRotation()));
    }
}

TEST(LevelInitSystem, CopiesSettingsAndLevelLimitsIntoTheGameSetup) {
    struct Case {
        const char* name;
        bool store;
        int vibration, aoeCircles, aoeCirclesPlayer;
    };
    const Case cases[] = {{"nothing stored", false, 1, 0, 1}, {"every toggle flipped", true, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupScene s;
        if (c.store) {
            s.settings.SetInt("Vibration", c.vibration);
            s.settings.SetInt("AoeCircles", c.aoeCircles);
            s.settings.SetInt("AoeCirclesPlayer", c.aoeCirclesPlayer);
        }
        s.engine.time.timeScale = 0.25f;
        s.Start();
        const auto& setup = s.SetupRecord();
        EXPECT_EQ(setup.vibration, c.vibration);
        EXPECT_EQ(setup.aoeCircles, c.aoeCircles);
        EXPECT_EQ(setup.aoeCirclesPlayer, c.aoeCirclesPlayer);
        // These come from the level's neutralsPowerupCount of 3 and its powerup spawn range of 4
        // to 9. The bounds are copied whole, without the half unit taken off for placement.
        EXPECT_EQ(setup.powerupMaxCount, 3.0f);
        EXPECT_EQ(setup.powerupSpawnRateMin, 4.0f);
        EXPECT_EQ(setup.powerupSpawnRateMax, 9.0f);
        EXPECT_EQ(setup.bounds, 20.5f);
        EXPECT_EQ(s.engine.time.timeScale, 1.0f);

        EcsWorld& world = s.World();
        auto& kills = world.GetFilter(RecordMask::Of<Ecs::PlayerKillsComponent>(), {});
        ASSERT_EQ(kills.Count(), 1u);
        EXPECT_EQ(world.Get<Ecs::PlayerKillsComponent>(kills.First()).count, 0);
        // Out of its filter, so the level is placed only once.
        EXPECT_FALSE(world.Has<Ecs::NewObjectEvent>(s.EntityOf(s.levelObject)));
    }
}

TEST(LevelInitSystem, GameSetupWithoutLevelLabelStillPlacesTheLevel) {
    SetupScene s;
    s.Setup().levelText = {};
    s.Start();
    EXPECT_EQ(s.engine.scene.Get(s.levelText).text()->text, "");
    EXPECT_EQ(s.analytics.Events().size(), 1u);
    EXPECT_EQ(s.Roots("PlayerLeader").size(), 1u);
    EXPECT_EQ(RivalLeaders(s).size(), 3u);
}

TEST(LevelInitSystem, NeutralsParentAuthoredInTheSceneHoldsTheNeutralsItself) {
    SetupScene s;
    const ObjectRef holder = s.engine.CreateObject({.name = "Neutrals", .localPosition = Vec3(2, 0, 2)});
    // Slot 4 of parents holds the neutrals' parent, behind the four leaders. Here it refers to a
    // scene object instead of a template, so the system must use that object itself and create no
    // copy.
    s.Setup().parents[4] = TemplateRef{holder};
    s.Start();
    EXPECT_EQ(s.engine.scene.ChildCount(holder), 4u);
    EXPECT_TRUE(s.Roots("NeutralsParent").empty());
}
