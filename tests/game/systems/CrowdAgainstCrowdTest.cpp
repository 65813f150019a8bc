// The rules that set crowd against crowd (the sword dash, the sword sweep, the
// rivals' decisions, the recruits' crowd look-up) answer as the plain walk over
// every crowd does, on random worlds built twice from one seed: one world runs
// the system, the other the walk (CrowdWalks.h), and after every run both hold
// the same records, the same scene, the same draws and the same failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/systems/CrowdWalks.h"
#include "game/systems/combat/SwordAdditionalDamageSystem.h"
#include "game/systems/movement/NewEnemyControllerSystem.h"
#include "game/systems/movement/UnitAddSystem.h"
#include "game/systems/powerups/SwordBoostSystem.h"
#include "platform/Random.h"
#include "platform/StateHash.h"
#include "support/TestWorld.h"

using namespace Platform;
using namespace Ecs;

namespace {

float Pick(Random& r, std::initializer_list<float> choices) { return choices.begin()[r.Range(0, int(choices.size()))]; }
bool Chance(Random& r, int inN) { return r.Range(0, inN) == 0; }

// Lengths that put one leader exactly at, or just inside or outside, a
// distance some rule compares against: sweep reaches of 13, 25 and 50 swords,
// the dash's look-ahead plus its hit radius, the rivals' 2 and 3, cells' edges.
float RuleLength(Random& r) {
    const float exact = Pick(r, {13 * 0.018f, 25 * 0.018f, 50 * 0.018f, 0.9f + 0.5f, 0.5f, 2, 3, 0.25f, 4, 1});
    switch (r.Range(0, 4)) {
        case 0: return std::nextafter(exact, 0.0f);
        case 1: return std::nextafter(exact, 100.0f);
        default: return exact;
    }
}

// Crowds on a lattice, some placed at rule lengths along an axis from an
// earlier crowd (so several stand equally far from one), some on one spot;
// ids shared by a few; the player's crowd among them; empty crowds; armed and
// running dashes; rivals due to decide, some outside their square; crowds
// eliminated, and filter orders stirred; now and then a leader object gone
// while its crowd lives on; recruits for present and missing ids.
void Populate(TestSupport::TestWorld& w, std::uint64_t seed) {
    Random r(seed);
    Scene& scene = w.engine.scene;
    const float step = Pick(r, {0.25f, 0.5f, 1.0f, 0.0f});  // 0: anywhere
    const float spread = Pick(r, {1.0f, 4.0f, 12.0f, 40.0f});
    auto onLattice = [&](float v) { return step > 0 ? std::round(v / step) * step : v; };

    std::vector<TestSupport::Crowd> crowds;
    std::vector<Vec3> places;
    std::vector<int> ids;
    const int count = r.Range(0, 30);
    const int playerAt = Chance(r, 3) ? -1 : r.Range(0, std::max(count, 1));
    for (int i = 0; i < count; ++i) {
        Vec3 at(onLattice(r.Range(-spread, spread)), Chance(r, 5) ? onLattice(r.Range(-1.0f, 1.0f)) : 0,
                onLattice(r.Range(-spread, spread)));
        if (!places.empty() && Chance(r, 2)) {
            at = places[std::size_t(r.Range(0, int(places.size())))];
            if (!Chance(r, 6)) {
                Vec3 offset(0);
                offset[r.Range(0, 2) * 2] = Chance(r, 2) ? RuleLength(r) : -RuleLength(r);
                at += offset;
            }
        }
        const int units = int(Pick(r, {0, 3, 4, 12, 13, 25, 50, float(r.Range(0, 40))}));
        const int id = r.Range(0, std::max(2, count / 2));
        Vec3 direction(0);
        if (Chance(r, 3) && !places.empty())
            direction = places[std::size_t(r.Range(0, int(places.size())))] - at;
        else if (!Chance(r, 4))
            direction = Vec3(r.Range(-1.0f, 1.0f), 0, r.Range(-1.0f, 1.0f));
        // A few units stand for many: the rules read the count, and the sweep the listed units.
        const TestSupport::Crowd c = w.AddCrowd({.units = std::min(units, r.Range(0, 4)),
                                                 .unitType = Chance(r, 3) ? r.Range(1, 3) : kSword,
                                                 .playerId = id,
                                                 .player = i == playerAt,
                                                 .at = at,
                                                 .direction = direction,
                                                 .unitEntities = true});
        UnitParentComponent& crowd = w.world.Get<UnitParentComponent>(c.entity);
        crowd.unitsCount = units;
        crowd.time = Chance(r, 2) ? 0 : Pick(r, {-1, 0.05f, 5});
        crowd.speed = Pick(r, {0, 1, 3});
        crowd.savedStartSpeed = crowd.speed;
        crowd.swordBoostedSpeed = 6;
        crowd.bounds = Pick(r, {2 * spread, spread / 2, 0.5f});
        crowd.scaleSide = Chance(r, 2);
        if (crowd.unitType == kSword && Chance(r, 2)) {
            w.world.Get<BoostedEvent>(c.entity) = {.timer = Pick(r, {2, 0.01f}), .isSwordBoost = !Chance(r, 6)};
            if (Chance(r, 4)) {
                crowd.isBoosted = true;
                crowd.boostTimer = Pick(r, {0.33f, 0.01f});
            }
        }
        crowds.push_back(c);
        places.push_back(at);
        ids.push_back(id);
    }

    for (const TestSupport::Crowd& c : crowds) {
        if (Chance(r, 6)) {
            // Leaves the crowd filters and joins them again at the end.
            const TransformComponent t = w.world.Get<TransformComponent>(c.entity);
            w.world.Del<TransformComponent>(c.entity);
            w.world.Get<TransformComponent>(c.entity) = t;
        }
        if (Chance(r, 10)) w.world.Destroy(c.entity);
    }
    if (!crowds.empty() && Chance(r, 6)) {
        w.engine.Destroy(crowds[std::size_t(r.Range(0, int(crowds.size())))].leader);
        w.engine.Frame(0);
    }

    // Recruits, and what they are made from.
    GameSetupComponent& setup = w.world.Get<GameSetupComponent>(w.world.NewEntity());
    for (int type = 0; type < 3; ++type) {
        const TemplateRef t = w.engine.CreateTemplate("Unit" + std::to_string(type));
        scene.SetLocalPosition(t.object, Vec3(0.3f, 0, -0.2f));
        w.engine.AddBehaviour<UnitController>(t.object);
        setup.units.push_back(t);
    }
    setup.plusOneFXTemplate = w.engine.CreateTemplate("PlusOne");
    setup.vibration = r.Range(0, 2);
    for (int k = r.Range(0, 6); k > 0; --k)
        w.Raise<UnitAddedEvent>(
            {.playerId = ids.empty() || Chance(r, 5) ? 99 : ids[std::size_t(r.Range(0, int(ids.size())))]});

    // Neutrals for the small rivals to find: at, just inside and just outside
    // the reach of a rival's sweep (its radius and theirs), several equally
    // near, a few carried under a leader (so they go where it goes), hidden or going.
    const float reach = 1 + 0.06f;
    for (int k = Chance(r, 4) ? 0 : r.Range(1, 16); k > 0; --k) {
        const std::size_t near = crowds.empty() ? 0 : std::size_t(r.Range(0, int(crowds.size())));
        const bool carried = !crowds.empty() && Chance(r, 6) && scene.Exists(crowds[near].leader);
        Vec3 offset(0);
        offset[r.Range(0, 2) * 2] = Pick(
            r, {reach, std::nextafter(reach, 0.0f), std::nextafter(reach, 2.0f), 0.5f, -0.5f, 0, r.Range(-2.0f, 2.0f)});
        const Vec3 at = carried || crowds.empty() ? offset : places[near] + offset;
        const ObjectRef neutral = w.engine.CreateObject({.name = "Neutral",
                                                         .parent = carried ? crowds[near].leader : ObjectRef{},
                                                         .localPosition = at,
                                                         .tag = "Neutral",
                                                         .layer = "Neutrals",
                                                         .active = !Chance(r, 8)});
        scene.Get(neutral).Add(CapsuleCollider{.radius = 0.06f, .height = 0.25f, .center = {0, 0.125f, 0}});
        if (Chance(r, 10)) w.engine.Destroy(neutral);
    }
}

// What the world, the scene and the engine's services hold, as far as these rules write.
struct Snapshot {
    std::uint64_t state = 0;
    std::uint64_t draws = 0;
    std::map<std::string, std::int64_t> counters;
    std::vector<HapticPattern> felt;
    std::optional<std::string> failure;

    bool operator==(const Snapshot&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
    out << "state " << std::hex << s.state << " draws " << s.draws << std::dec << ", " << s.felt.size() << " felt,";
    for (const auto& [name, value] : s.counters) out << " " << name << "=" << value;
    return out << ", failure: " << s.failure.value_or("none");
}

Snapshot Take(TestSupport::TestWorld& w, std::optional<std::string> failure) {
    StateHasher h;
    w.world.Hash(h);
    w.engine.HashScene(h);
    return {h.Value(), w.engine.random.State(), w.engine.telemetry.Counters(), w.haptics.Played(), failure};
}

std::optional<std::string> RunCatching(TestSupport::TestWorld& w) {
    try {
        w.Run();
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

struct Rule {
    const char* name;
    std::function<void(TestSupport::TestWorld&)> addSystem, addWalk;
    // How often the walk's world met what the rule is about, counted after a run.
    std::function<int(TestSupport::TestWorld&)> outcomes;
    int atLeast;
    int failuresAtLeast;  // runs that met a leader gone
};

int RivalsChasing(TestSupport::TestWorld& w) {
    int chasing = 0;
    for (Entity e : w.world.GetFilter(RecordMask::Of<EnemyTag, UnitParentComponent>(), {}))
        chasing += w.world.Get<UnitParentComponent>(e).time == 0.8f - w.frame;
    return chasing;
}

TEST(CrowdAgainstCrowd, EachRuleDoesWhatTheWalkOverEveryCrowdDoesOnRandomWorlds) {
    const Rule rules[] = {
        {"sword dash", [](auto& w) { w.template Add<SwordBoostSystem>(); },
         [](auto& w) { w.template Add<CrowdWalk::SwordDash>(); },
         [](auto& w) { return int(w.engine.telemetry.Get("boost.sword")); }, 200, 3},
        {"sword sweep", [](auto& w) { w.template Add<SwordAdditionalDamageSystem>(); },
         [](auto& w) { w.template Add<CrowdWalk::SwordSweep>(); },
         [](auto& w) { return int(w.template Count<DealDamageEvent>()); }, 2000, 3},
        {"rival decisions", [](auto& w) { w.template Add<NewEnemyControllerSystem>(); },
         [](auto& w) { w.template Add<CrowdWalk::Rivals>(); }, RivalsChasing, 500, 3},
        {"recruits", [](auto& w) { w.template Add<UnitAddSystem>(); },
         [](auto& w) { w.template Add<CrowdWalk::Recruits>(); },
         [](auto& w) { return int(w.engine.telemetry.Get("recruits")); }, 300, 0},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.name);
        int outcomes = 0, failures = 0;
        for (std::uint64_t seed = 1; seed <= 200; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            TestSupport::TestWorld grid({.seed = seed}), walk({.seed = seed});
            Populate(grid, seed);
            Populate(walk, seed);
            rule.addSystem(grid);
            rule.addWalk(walk);
            for (int run = 0; run < 3; ++run) {
                SCOPED_TRACE("run " + std::to_string(run));
                const std::optional<std::string> gridFailure = RunCatching(grid);
                const std::optional<std::string> walkFailure = RunCatching(walk);
                ASSERT_EQ(Take(grid, gridFailure), Take(walk, walkFailure));
                outcomes += rule.outcomes(walk);
                if (walkFailure) {
                    ++failures;
                    break;
                }
            }
        }
        EXPECT_GE(outcomes, rule.atLeast);
        EXPECT_GE(failures, rule.failuresAtLeast);
    }
}

}  // namespace
