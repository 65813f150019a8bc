// Engagement detection: the rule's edge cases through the system's records,
// and the grid-based search held to the walk over every pair on many random
// worlds, on flat data and on the entity world.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "game/systems/combat/EngagementReference.h"
#include "platform/Random.h"
#include "platform/ecs/EcsWorld.h"
#include "game/components/Records.h"
#include "game/systems/combat/CheckClosePlayersSystem.h"
#include "support/TestWorld.h"

namespace {

using namespace Platform;
using namespace Ecs;

// The shared test world with bare units (their records on any object),
// carriers and projectiles, and the system alone in the pipeline.
class Arena : public TestSupport::TestWorld {
public:
    Arena() { systems.Add<CheckClosePlayersSystem>(); }

    // The place is local, so it is the world place only when no parent is given.
    ObjectRef Object(Vec3 at, ObjectRef parent = {}) {
        return engine.CreateObject({.name = "Thing", .parent = parent, .localPosition = at});
    }
    // A unit needs both records: the reach lives in DamageComponent, and taking that record away
    // also takes the unit out of the system's filter, which Populate uses to stir the order.
    Entity Unit(int playerId, float reach, ObjectRef object) {
        const Entity e = world.NewEntity();
        UnitComponent& u = world.Get<UnitComponent>(e);
        u.sceneObject = object;
        u.transform = TransformRef{object};
        u.playerId = playerId;
        world.Get<DamageComponent>(e).attackRadius = reach;
        return e;
    }
    Entity Unit(int playerId, float reach, Vec3 at) { return Unit(playerId, reach, Object(at)); }
    Entity Carrier(ObjectRef object) { return AddCarrier(object); }
    Entity Projectile(int playerId, float radius, ObjectRef object) {
        const Entity e = world.NewEntity();
        ProjectileComponent& p = world.Get<ProjectileComponent>(e);
        p.playerId = playerId;
        p.radius = radius;
        p.transform = TransformRef{object};
        return e;
    }

    // Made before any record, so they list members in the order records were added.
    EcsFilter& attacking = world.GetFilter(RecordMask::Of<AttackState>(), {});
    // These member initialisers run after the TestWorld base is built and before the constructor
    // body, so world exists by then.
    EcsFilter& impacted = world.GetFilter(RecordMask::Of<ImpactProjectileEvent>(), {});
};

// ---------------------------------------------------------------- edge cases

struct Thing {
    enum Kind { Unit, Carrier, Projectile } kind;
    // Carriers belong to no crowd, so neither this nor size is read for them.
    int playerId;
    Vec3 at;
    float size;  // a unit's reach or a projectile's hit radius
};

// Each case builds a new arena, makes its things in order, runs the system once, then checks the
// state of the first thing and the impact marks of all of them.
TEST(CheckClosePlayersSystem, TargetsAndImpactsFollowTheRule) {
    using K = Thing::Kind;
    // This is the largest float below 1. It shows that the limit is strict: 1 is out of a reach of
    // 1, and the very next smaller value is in.
    const float justInside = std::nextafter(1.0f, 0.0f);
    struct Case {
        const char* name;
        std::vector<Thing> things;  // made in this order, the filters' order; things[0] is the unit watched
        int target;                 // the thing it targets; -1: none
        float distance;
        // Listed in rising index, since the check below gathers them in the order the things were
        // made.
        std::vector<int> impacted;  // the projectiles marked for impact
    };
    // The places are picked so that the expected answer differs from that of a likely wrong rule.
    // For height, an enemy at (0.8, 0.8, 0) is 0.8 away on the ground but about 1.13 in space. For
    // order, the enemy at 0.9 is listed before the one at 0.1 and must win.
    const Case cases[] = {
        {"a reach of 0 takes nothing, not even an enemy on the same spot",
         {{K::Unit, 1, {0, 0, 0}, 0}, {K::Unit, 2, {0, 0, 0}, 1}, {K::Carrier, 0, {0, 0, 0}, 0}},
         -1,
         0,
         {}},
        {"another crowd with the same id is no enemy",
         {{K::Unit, 1, {0, 0, 0}, 2}, {K::Unit, 1, {0.5f, 0, 0}, 1}},
         -1,
         0,
         {}},
        {"an enemy exactly at the reach is out of it",
         {{K::Unit, 1, {0, 0, 0}, 1}, {K::Unit, 2, {1, 0, 0}, 1}, {K::Unit, 2, {0, 1, 0}, 1}},
         -1,
         0,
         {}},
        {"an enemy just inside the reach is taken",
         {{K::Unit, 1, {0, 0, 0}, 1}, {K::Unit, 2, {justInside, 0, 0}, 1}},
         1,
         justInside,
         {}},
        {"height counts: near on the ground, out of reach in space",
         {{K::Unit, 1, {0, 0, 0}, 1}, {K::Unit, 2, {0.8f, 0.8f, 0}, 1}},
         -1,
         0,
         {}},
        {"an enemy in reach comes before a carrier in reach",
         {{K::Unit, 1, {0, 0, 0}, 1}, {K::Carrier, 0, {0.1f, 0, 0}, 0}, {K::Unit, 2, {0.5f, 0, 0}, 1}},
         2,
         0.5f,
         {}},
        {"a carrier is taken when no enemy is in reach",
         {{K::Unit, 1, {0, 0, 0}, 1}, {K::Unit, 2, {3, 0, 0}, 1}, {K::Carrier, 0, {0, 0, -0.5f}, 0}},
         2,
         0.5f,
         {}},
        {"the first enemy in order wins, not the nearest",
         {{K::Unit, 1, {0, 0, 0}, 1}, {K::Unit, 2, {0.9f, 0, 0}, 1}, {K::Unit, 3, {0.1f, 0, 0}, 1}},
         1,
         0.9f,
         {}},
        {"below zero as above", {{K::Unit, 1, {-5, -1, -5}, 1}, {K::Unit, 2, {-5, -1, -5.5f}, 1}}, 1, 0.5f, {}},
        {"a projectile reaches any enemy unit, never one of the crowd that fired it",
         {{K::Unit, 1, {0, 0, 0}, 1}, {K::Projectile, 1, {0, 0, 0}, 0.3f}, {K::Projectile, 2, {0.2f, 0, 0}, 0.3f}},
         -1,
         0,
         {2}},
        {"a projectile exactly at its hit radius passes",
         {{K::Unit, 1, {0, 0, 0}, 1}, {K::Projectile, 2, {0.25f, 0, 0}, 0.25f}},
         -1,
         0,
         {}},
        {"a unit that reaches nothing is still reached by projectiles",
         {{K::Unit, 1, {0, 0, 0}, 0}, {K::Projectile, 2, {0, 0.05f, 0}, 0.1f}},
         -1,
         0,
         {1}},
        {"a projectile reaches a carrier, whichever crowd fired it",
         {{K::Unit, 1, {9, 0, 0}, 1},
          {K::Carrier, 0, {0, 0, 0}, 0},
          {K::Projectile, 1, {0.1f, 0, 0}, 0.25f},
          {K::Projectile, 7, {0, 0, 0.2f}, 0.25f},
          {K::Projectile, 7, {0, 0, 0.25f}, 0.25f}},
         -1,
         0,
         {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a;
        std::vector<Entity> made;
        for (const Thing& t : c.things) {
            const ObjectRef object = a.Object(t.at);
            // The entity made for things[i] is made[i], which lets the target and impacted numbers
            // of a case index this list.
            made.push_back(t.kind == K::Unit      ? a.Unit(t.playerId, t.size, object)
                           : t.kind == K::Carrier ? a.Carrier(object)
                                                  : a.Projectile(t.playerId, t.size, object));
        }
        a.Run();

        const AttackState* state = a.world.TryGet<AttackState>(made[0]);
        // This has to be an ASSERT: with a target of -1 and a state present, going on would index
        // made out of range.
        ASSERT_EQ(state != nullptr, c.target >= 0);
        if (state) {
            EXPECT_EQ(state->attackEntity, made[c.target]);
            // The comparison is exact, without a tolerance. In every case with a target, the
            // target is offset from the unit along a single axis.
            EXPECT_EQ(state->distance, c.distance);
            EXPECT_EQ(state->isNeutralAttack, c.things[c.target].kind == K::Carrier);
        }
        std::vector<int> impacted;
        for (std::size_t i = 0; i < made.size(); ++i)
            if (a.world.Has<ImpactProjectileEvent>(made[i])) impacted.push_back(int(i));
        EXPECT_EQ(impacted, c.impacted);
    }
}

// One arena lives through all steps, so each run starts with the state the step before it left.
// That shows a state being added, rewritten, pointed at another target and removed, which a new
// arena for each step could not.
TEST(CheckClosePlayersSystem, TheStateFollowsWhatIsInReachFromFrameToFrame) {
    Arena a;
    const Entity unit = a.Unit(1, 1, Vec3(0, 0, 0));
    const ObjectRef first = a.Object({0.5f, 0, 0}), second = a.Object({5, 0, 0}), carrier = a.Object({5, 0, 5});
    const Entity firstEnemy = a.Unit(2, 1, first), secondEnemy = a.Unit(2, 1, second);
    const Entity carrierEntity = a.Carrier(carrier);
    Scene& scene = a.engine.scene;

    struct Step {
        const char* name;
        Vec3 first, second, carrier;
        Entity target;  // null: no state
        float distance;
    };
    const Step steps[] = {
        {"the first enemy comes into reach", {0.5f, 0, 0}, {5, 0, 0}, {5, 0, 5}, firstEnemy, 0.5f},
        {"it stays and the state is rewritten", {0.25f, 0, 0}, {5, 0, 0}, {5, 0, 5}, firstEnemy, 0.25f},
        {"it leaves as the second comes", {3, 0, 0}, {0, 0, 0.75f}, {5, 0, 5}, secondEnemy, 0.75f},
        {"only a carrier is left in reach", {3, 0, 0}, {5, 0, 0}, {0, 0.5f, 0}, carrierEntity, 0.5f},
        {"nothing is left in reach", {3, 0, 0}, {5, 0, 0}, {5, 0, 5}, Entity{}, 0},
        {"and nothing still", {3, 0, 0}, {5, 0, 0}, {5, 0, 5}, Entity{}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // All three objects are placed anew in each step, so a step's row gives the whole layout
        // and nothing depends on where the last one left them.
        scene.SetLocalPosition(first, s.first);
        scene.SetLocalPosition(second, s.second);
        scene.SetLocalPosition(carrier, s.carrier);
        a.Run();
        const AttackState* state = a.world.TryGet<AttackState>(unit);
        ASSERT_EQ(state != nullptr, !s.target.IsNull());
        // The ASSERT above has shown that no state was expected here, so there is nothing further
        // to compare.
        if (!state) continue;
        EXPECT_EQ(state->attackEntity, s.target);
        EXPECT_EQ(state->distance, s.distance);
        EXPECT_EQ(state->isNeutralAttack, s.target == carrierEntity);
    }
}

TEST(CheckClosePlayersSystem, UnitsStandWhereTheirLeaderPutsThem) {
    Arena a;
    // Turned a quarter about y and doubled: its child at (0.5, 0, 0) stands at (10, 0, -1).
    const ObjectRef leader = a.engine.CreateObject({.name = "Leader",
                                                    .localPosition = Vec3(10, 0, 0),
                                                    .localRotation = glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)),
                                                    .localScale = Vec3(2, 2, 2)});
    // The leader doubles the child's 0.5 to 1, and the quarter turn about y takes +x to -z, which
    // gives (10, 0, -1). The enemy at z = -1.25 is then 0.25 away, within the reach of 0.5.
    const Entity unit = a.Unit(1, 0.5f, a.Object({0.5f, 0, 0}, leader));
    // First in order, where the unit would stand if its local position were taken for its place.
    a.Unit(2, 1, Vec3(0.5f, 0, 0));
    const Entity enemy = a.Unit(2, 1, Vec3(10, 0, -1.25f));
    a.Run();

    const AttackState* state = a.world.TryGet<AttackState>(unit);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->attackEntity, enemy);
    // The turned leader brings rounding into the place, so this distance is held to a tolerance
    // where the other tests compare exactly.
    EXPECT_NEAR(state->distance, 0.25f, 1e-5f);
}

// ---------------------------------------------- the grid against the walk

float Pick(Random& r, std::initializer_list<float> choices) { return choices.begin()[r.Range(0, int(choices.size()))]; }

// The upper end of an integer Range is not drawn, so this is true one time in inN.
bool Chance(Random& r, int inN) { return r.Range(0, inN) == 0; }

// A size drawn so that distances land exactly on it, just inside and just outside
// it, on the lattice, at 0 and below, unbounded, or anywhere.
float SizeNear(Random& r, float exact, float step) {
    const float inf = std::numeric_limits<float>::infinity();
    // Values 8 to 11 fall to the default, so a third of the sizes equal the given distance
    // exactly. One in twelve each is the next float above, which just takes in a point at that
    // distance, and the next below, which just leaves it out.
    switch (r.Range(0, 12)) {
        case 0: return 0;
        case 1: return -1;
        // On a lattice of 0.5 this gives 1.5, or infinity one time in four. A step of 0 has no
        // lattice, so 1 stands in for it.
        case 2: return Chance(r, 4) ? inf : 3 * (step > 0 ? step : 1);
        case 3: return (step > 0 ? step : 0.25f) * float(r.Range(1, 5));
        case 4: return Pick(r, {0.35f, 1.0f, 1.3f, 0.1f, 0.25f});
        case 5: return r.Range(0.0f, 3.0f);
        case 6: return std::nextafter(exact, inf);
        case 7: return std::nextafter(exact, 0.0f);
        default: return exact;
    }
}

// Crowds on a lattice, so that points sit on cell edges and many distances come
// out equal to a reach; some crowds share an id; some units stand on the same
// spot; the order is by crowd or shuffled; now and then a unit has no place,
// or stands so far off that the grid must coarsen.
EngagementFrame RandomFrame(Random& r, float& cellSize) {
    EngagementFrame f;
    const float step = Pick(r, {0.25f, 0.5f, 1.0f, 0.0f});  // 0: anywhere
    const float spread = Pick(r, {0.5f, 4.0f, 30.0f});
    auto onLattice = [&](float v) { return step > 0 ? std::round(v / step) * step : v; };
    // Height varies in only one point of three, so most points of a crowd share its centre's
    // height and distances along the lattice often come out equal.
    auto near = [&](Vec3 c, float half, float height) {
        return Vec3(onLattice(c.x + r.Range(-half, half)),
                    Chance(r, 3) ? onLattice(c.y + r.Range(-height, height)) : c.y,
                    onLattice(c.z + r.Range(-half, half)));
    };

    struct Crowd {
        Vec3 centre;
        int id;
    };
    // There is at least one crowd, which the use of crowds[0] for the carriers relies on. With ids
    // drawn from 0 to 3, five or more crowds must share some.
    std::vector<Crowd> crowds(std::size_t(r.Range(1, 8)));
    for (Crowd& c : crowds) c = {near({0, 0, 0}, spread, 1), r.Range(0, 4)};
    const int mostPerCrowd = Chance(r, 4) ? 40 : 12;
    for (const Crowd& c : crowds) {
        const float half = Pick(r, {0.5f, 1.5f});
        for (int u = r.Range(0, mostPerCrowd); u > 0; --u) {
            Vec3 p = near(c.centre, half, 0.5f);
            if (!f.unitPositions.empty() && Chance(r, 8))
                p = f.unitPositions[std::size_t(r.Range(0, int(f.unitPositions.size())))];
            // Comparisons with NaN are false, so a unit without a place is within no distance of
            // anything. It keeps its slot in the arrays, so the indices of the others do not move.
            if (Chance(r, 40)) p = Vec3(std::numeric_limits<float>::quiet_NaN());
            if (Chance(r, 60)) p.x = 1e6f;
            f.unitPositions.push_back(p);
            f.unitPlayerIds.push_back(c.id);
        }
    }
    if (Chance(r, 2)) {
        // Each step swaps the last open slot with one at or before it. Positions and ids are
        // parallel arrays and must be swapped together. The reaches are added only after the
        // shuffle, so they need no swap.
        for (std::size_t i = f.unitPositions.size(); i > 1; --i) {
            const std::size_t j = std::size_t(r.Range(0, int(i)));
            std::swap(f.unitPositions[i - 1], f.unitPositions[j]);
            std::swap(f.unitPlayerIds[i - 1], f.unitPlayerIds[j]);
        }
    }
    const int carriers = r.Range(0, 5);
    for (int c = 0; c < carriers; ++c) f.carrierPositions.push_back(near(crowds[0].centre, spread, 0.5f));

    // The two emptiness checks keep the draw from indexing an empty list. A frame with neither
    // units nor carriers falls back to the origin.
    auto anyPoint = [&]() -> Vec3 {
        if (!f.carrierPositions.empty() && (f.unitPositions.empty() || Chance(r, 3)))
            return f.carrierPositions[std::size_t(r.Range(0, int(f.carrierPositions.size())))];
        if (f.unitPositions.empty()) return Vec3(0);
        return f.unitPositions[std::size_t(r.Range(0, int(f.unitPositions.size())))];
    };
    for (std::size_t u = 0; u < f.unitPositions.size(); ++u)
        f.unitReaches.push_back(SizeNear(r, EngagementDistance(anyPoint(), f.unitPositions[u]), step));
    const int projectiles = r.Range(0, 13);
    for (int s = 0; s < projectiles; ++s) {
        const Vec3 p = Chance(r, 3) ? anyPoint() : near(anyPoint(), 0.5f, 0.5f);
        f.projectilePositions.push_back(p);
        // Ids run from 0 to 4 while crowds have 0 to 3, so some projectiles belong to no crowd
        // present and count as hostile to every unit.
        f.projectilePlayerIds.push_back(r.Range(0, 5));
        f.projectileRadii.push_back(SizeNear(r, EngagementDistance(anyPoint(), p), step));
    }
    // The cell size may change the cost of the search but not its answer, so it ranges from far
    // smaller than the distances in play to far larger than the whole frame.
    cellSize = Pick(r, {0, 0, 0, step, 2 * step, 0.001f, 7, 1e7f});
    return f;
}

// How often the random frames met each outcome, to show they reach every one.
struct Outcomes {
    int enemies = 0, carriers = 0, none = 0, unitImpacts = 0, carrierImpacts = 0;
    void Count(const EngagementResult& r) {
        // The nested conditional picks one of three counters, and the ++ after the brackets raises
        // the one picked.
        for (const EngagementTarget& t : r.targets)
            (t.kind == EngagementTarget::Kind::Unit      ? enemies
             : t.kind == EngagementTarget::Kind::Carrier ? carriers
                                                         : none)++;
        for (const EngagementImpact& i : r.impacts) {
            // The two halves of an impact are counted apart, each comparison adding 0 or 1.
            unitImpacts += i.unit != EngagementImpact::kNone;
            carrierImpacts += i.carrier != EngagementImpact::kNone;
        }
    }
    void ExpectEachSeen(int atLeast) const {
        EXPECT_GE(enemies, atLeast);
        EXPECT_GE(carriers, atLeast);
        EXPECT_GE(none, atLeast);
        EXPECT_GE(unitImpacts, atLeast);
        EXPECT_GE(carrierImpacts, atLeast);
    }
};

// Each seed makes a frame, which both the walk and the grid search answer, and the two results are
// compared slot by slot. RandomFrame also writes the search's cell size, so this one object
// changes its cells from frame to frame.
TEST(EngagementSearch, AnswersAsTheWalkOverEveryPairDoes) {
    EngagementSearch search;  // one for all frames: storage left from a bigger frame must not leak into a smaller one
    Outcomes seen;
    for (std::uint64_t seed = 1; seed <= 3000; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random r(seed);
        const EngagementFrame frame = RandomFrame(r, search.cellSize);
        EngagementResult walked, found;
        EngagementTest::FindByWalking(frame, walked);
        search.Find(frame, found);
        // Counting the walk's results keeps the totals independent of the search being tested.
        seen.Count(walked);

        ASSERT_EQ(found.targets.size(), walked.targets.size());
        for (std::size_t u = 0; u < walked.targets.size(); ++u) {
            const EngagementTarget& w = walked.targets[u];
            const EngagementTarget& g = found.targets[u];
            ASSERT_TRUE(g == w) << "unit " << u << ": walk " << int(w.kind) << " #" << w.index << " at " << w.distance
                                << ", grid " << int(g.kind) << " #" << g.index << " at " << g.distance;
        }
        ASSERT_EQ(found.impacts.size(), walked.impacts.size());
        for (std::size_t p = 0; p < walked.impacts.size(); ++p)
            ASSERT_TRUE(found.impacts[p] == walked.impacts[p])
                << "projectile " << p << ": walk " << walked.impacts[p].unit << "/" << walked.impacts[p].carrier
                << ", grid " << found.impacts[p].unit << "/" << found.impacts[p].carrier;
    }
    // Without a floor, a change to RandomFrame that put everything out of reach would still pass,
    // with both sides agreeing on nothing.
    seen.ExpectEachSeen(100);
}

struct Populated {
    std::vector<ObjectRef> leaders, units;
};

// A world of crowds under turned, scaled and mirrored leaders, loose units,
// carriers and projectiles; filter orders stirred by deaths and by units that
// leave and rejoin; records left from an earlier frame; a few objects gone.
// The same seed builds the same world in any arena.
Populated Populate(Arena& a, std::uint64_t seed) {
    // This generator is apart from the arena's own, so building the world takes nothing from the
    // engine's random stream. Both arenas must make the same draws in the same order, so no draw
    // may depend on which arena is being built.
    Random r(seed);
    Scene& scene = a.engine.scene;
    Populated made;
    const float step = Pick(r, {0.25f, 0.5f, 0.0f});
    auto onLattice = [&](float v) { return step > 0 ? std::round(v / step) * step : v; };
    auto somewhere = [&](float half) {
        return Vec3(onLattice(r.Range(-half, half)), Chance(r, 3) ? onLattice(r.Range(-0.5f, 0.5f)) : 0,
                    onLattice(r.Range(-half, half)));
    };

    std::vector<int> leaderIds;
    const float spread = Pick(r, {1.0f, 3.0f, 10.0f});
    const int leaders = r.Range(1, 6);
    for (int l = 0; l < leaders; ++l) {
        ObjectDesc d{.name = "Leader", .localPosition = somewhere(spread)};
        if (Chance(r, 2)) d.localRotation = glm::angleAxis(glm::radians(r.Range(0.0f, 360.0f)), Vec3(0, 1, 0));
        // The tilt is multiplied on the left, so it applies after the turn about y.
        if (Chance(r, 6))
            d.localRotation = glm::angleAxis(glm::radians(r.Range(-30.0f, 30.0f)), Vec3(1, 0, 0)) * d.localRotation;
        if (Chance(r, 2)) {
            const float s = r.Range(0.5f, 2.0f);
            // A negative x alone mirrors the leader's children, while distances from the leader
            // scale as without the mirror.
            d.localScale = Vec3(Chance(r, 4) ? -s : s, s, s);
        }
        made.leaders.push_back(a.engine.CreateObject(d));
        leaderIds.push_back(r.Range(0, 4));
    }

    // Crowd by crowd, as units join; a few loose units stand in between.
    std::vector<Entity> units;
    for (int l = 0; l < leaders; ++l) {
        for (int u = r.Range(0, 16); u > 0; --u) {
            const bool loose = Chance(r, 8);
            const ObjectRef object =
                loose ? a.Object(somewhere(spread)) : a.Object(somewhere(1), made.leaders[std::size_t(l)]);
            made.units.push_back(object);
            // The reach starts at 0 and is set further down, once all units and carriers are
            // placed, because it is drawn from the distance to any one of them.
            units.push_back(a.Unit(loose ? r.Range(0, 4) : leaderIds[std::size_t(l)], 0, object));
        }
    }
    std::vector<ObjectRef> carriers;
    const int carrierCount = r.Range(0, 4);
    for (int c = 0; c < carrierCount; ++c) carriers.push_back(a.Object(somewhere(spread)));
    auto anyPlace = [&]() -> Vec3 {
        if (!carriers.empty() && (made.units.empty() || Chance(r, 3)))
            return scene.WorldPosition(carriers[std::size_t(r.Range(0, int(carriers.size())))]);
        if (made.units.empty()) return Vec3(0);
        return scene.WorldPosition(made.units[std::size_t(r.Range(0, int(made.units.size())))]);
    };
    for (std::size_t u = 0; u < units.size(); ++u)
        a.world.Get<DamageComponent>(units[u]).attackRadius =
            SizeNear(r, EngagementDistance(anyPlace(), scene.WorldPosition(made.units[u])), step);
    for (const ObjectRef c : carriers) a.Carrier(c);
    const int shotCount = r.Range(0, 11);
    for (int s = 0; s < shotCount; ++s) {
        const Vec3 at = Chance(r, 3) ? anyPlace() : anyPlace() + Vec3(r.Range(-0.3f, 0.3f), 0, r.Range(-0.3f, 0.3f));
        const ObjectRef shot = a.Object(at);
        const Entity e = a.Projectile(r.Range(0, 5), SizeNear(r, EngagementDistance(anyPlace(), at), step), shot);
        // This mark is on the projectile before the system has run at all, as if left by an
        // earlier frame.
        if (Chance(r, 4)) a.world.Get<ImpactProjectileEvent>(e);
    }

    for (const Entity u : units) {
        // The state left over names the unit itself, at distance 99 and as neutral, so one that
        // wrongly survives a run stands out in the comparison.
        if (Chance(r, 3)) a.world.Get<AttackState>(u) = {u, 99, true};
        if (Chance(r, 8)) {
            // Leaves the units' filter and joins it again at the end.
            const float reach = a.world.Get<DamageComponent>(u).attackRadius;
            a.world.Del<DamageComponent>(u);
            a.world.Get<DamageComponent>(u).attackRadius = reach;
        }
        // Only the entity goes. Its object stays in the scene and in made.units, so Stir may still
        // move it.
        if (Chance(r, 12)) a.world.Destroy(u);
    }
    if (Chance(r, 5)) {
        for (const ObjectRef u : made.units)
            if (Chance(r, 5)) a.engine.Destroy(u);
        for (const ObjectRef c : carriers)
            if (Chance(r, 3)) a.engine.Destroy(c);
        a.engine.Frame(0);
    }
    return made;
}

// Moves leaders and units between two frames, the same in every arena built from the seed.
void Stir(Arena& a, const Populated& made, std::uint64_t seed) {
    // The changed seed gives a stream other than the one Populate used. The same objects exist in
    // both arenas, so the draws below, skipped for objects that are gone, stay in step.
    Random r(seed * 7919 + 1);
    Scene& scene = a.engine.scene;
    for (const ObjectRef l : made.leaders)
        scene.SetLocalPosition(l, scene.LocalPosition(l) + Vec3(r.Range(-1.0f, 1.0f), 0, r.Range(-1.0f, 1.0f)));
    for (const ObjectRef u : made.units)
        if (scene.Exists(u) && Chance(r, 4))
            scene.SetLocalPosition(u, Vec3(r.Range(-1.0f, 1.0f), 0, r.Range(-1.0f, 1.0f)));
}

// Only indices are returned, in filter order, because entities also carry the id of their world
// and would differ between two arenas.
std::vector<std::uint32_t> Members(const EcsFilter& f) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < f.Count(); ++i) out.push_back(f.At(i).index);
    return out;
}

struct RecordsSeen {
    int enemies = 0, carriers = 0, impacted = 0;
};

// Walks the grid's entities and looks up each one's twin in the other world. Equal counts and
// every twin alive mean both worlds hold the same entities.
void ExpectSameRecords(Arena& grid, Arena& walk, RecordsSeen& seen) {
    const std::vector<Entity> entities = grid.world.Entities();
    ASSERT_EQ(entities.size(), walk.world.EntityCount());
    for (const Entity g : entities) {
        SCOPED_TRACE("entity " + std::to_string(g.index));
        // The twin has the same index and generation but the walk world's id.
        const Entity w{g.index, g.generation, walk.world.Id()};
        ASSERT_TRUE(walk.world.IsAlive(w));
        const AttackState* gs = grid.world.TryGet<AttackState>(g);
        const AttackState* ws = walk.world.TryGet<AttackState>(w);
        ASSERT_EQ(gs != nullptr, ws != nullptr);
        if (gs) {
            EXPECT_EQ(gs->attackEntity.index, ws->attackEntity.index);
            EXPECT_EQ(gs->attackEntity.generation, ws->attackEntity.generation);
            EXPECT_EQ(gs->distance, ws->distance);
            EXPECT_EQ(gs->isNeutralAttack, ws->isNeutralAttack);
            (gs->isNeutralAttack ? seen.carriers : seen.enemies)++;
        }
        EXPECT_EQ(grid.world.Has<ImpactProjectileEvent>(g), walk.world.Has<ImpactProjectileEvent>(w));
        seen.impacted += grid.world.Has<ImpactProjectileEvent>(g);
    }
    // Equal records are not enough: the order in which they were added and removed shows in the
    // filters, and later systems walk in that order.
    EXPECT_EQ(Members(grid.attacking), Members(walk.attacking));
    EXPECT_EQ(Members(grid.impacted), Members(walk.impacted));
}

// For each seed two arenas are built alike. One runs the system and the other the walk, their
// records are compared, and both are moved the same way before the second frame, which thus starts
// from records the first one wrote.
TEST(CheckClosePlayersSystem, WritesWhatTheWalkOverEveryPairWritesOnRandomWorlds) {
    RecordsSeen seen;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Arena grid, walk;
        const Populated gridMade = Populate(grid, seed), walkMade = Populate(walk, seed);
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            grid.Run();
            EngagementTest::RunByWalking(walk.world, walk.engine.scene);
            ExpectSameRecords(grid, walk, seen);
            // A failed ASSERT leaves only the helper it stands in, so the test has to stop itself
            // here. Otherwise the worlds, already apart, would report again for every later frame
            // and seed.
            if (HasFatalFailure()) return;
            Stir(grid, gridMade, seed);
            Stir(walk, walkMade, seed);
        }
    }
    // The worlds reach every outcome often.
    EXPECT_GE(seen.enemies, 100);
    EXPECT_GE(seen.carriers, 20);
    EXPECT_GE(seen.impacted, 20);
}

}  // namespace
