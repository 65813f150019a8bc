// Cost of one frame of engagement detection at a level's density, from 1,000
// to 50,000 units: crowds of 20 to 40 units on rings of radius units/40, one
// unit type per crowd (reach 0.35, 1.3 or 1.0), spread over an arena whose
// area grows with the number of units; a projectile in flight per ten units
// and a power-up carrier per two thousand.
//
// BM_Engagement    the search alone, on positions already gathered into flat
//                  lists: the grid against the walk over every pair.
// BM_EngagementRun the system's whole Run on the entity world (positions read
//                  from the scene, records written) against the walk on the
//                  world, which reads a position for every pair it tests.
// "per_unit" is the time of one frame divided by the number of units;
// "engaged" the share of units that found a target.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "game/systems/combat/EngagementReference.h"
#include "platform/Random.h"
#include "platform/ecs/EcsSystems.h"
#include "platform/ecs/EcsWorld.h"
#include "game/components/Records.h"
#include "game/systems/combat/CheckClosePlayersSystem.h"
#include "game/systems/combat/EngagementSearch.h"
#include "platform/scene/Engine.h"

namespace {

using namespace Platform;
using namespace Ecs;

constexpr float kAreaPerUnit = 2.0f;               // square world units of arena per unit, as in a level
constexpr float kReaches[] = {0.35f, 1.3f, 1.0f};  // sword, archer, wizard
constexpr float kShotRadii[] = {0.25f, 0.1f, 0.3f};

benchmark::Counter PerUnit(double units) {
    return benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A level-like world: leaders at the scene root with their units as children,
// carriers and projectiles at the root, all converted by hand into records.
struct Level {
    Engine engine;
    EcsWorld world;
    EcsSystems systems{world, &engine};
    EngagementFrame frame;  // the same positions, gathered once, in the filters' order
    int units = 0;

    explicit Level(int wanted) {
        Random r(11);
        const float half = 0.5f * std::sqrt(float(wanted) * kAreaPerUnit);
        auto somewhere = [&] { return Vec3(r.Range(-half, half), 0, r.Range(-half, half)); };
        int playerId = 0;
        while (units < wanted) {
            const int size = std::min(r.Range(20, 41), wanted - units);
            const int type = r.Range(0, 3);
            const ObjectRef leader = engine.CreateObject(
                {.name = "Leader",
                 .localPosition = somewhere(),
                 .localRotation = glm::angleAxis(glm::radians(r.Range(0.0f, 360.0f)), Vec3(0, 1, 0))});
            const float ring = float(size) / 40;
            for (int u = 0; u < size; ++u) {
                const float angle = 6.2831853f * float(u) / float(size);
                const ObjectRef unit =
                    engine.CreateObject({.name = "Unit",
                                         .parent = leader,
                                         .localPosition = Vec3(std::cos(angle) * ring, 0, std::sin(angle) * ring)});
                const Entity e = world.NewEntity();
                UnitComponent& c = world.Get<UnitComponent>(e);
                c.sceneObject = unit;
                c.transform = TransformRef{unit};
                c.playerId = playerId;
                c.unitType = type;
                world.Get<DamageComponent>(e) = {.damage = 1, .attackRadius = kReaches[type]};
            }
            units += size;
            ++playerId;
        }
        for (int c = 0; c < std::max(2, wanted / 2000); ++c) {
            const ObjectRef carrier = engine.CreateObject({.name = "Carrier", .localPosition = somewhere()});
            const Entity e = world.NewEntity();
            world.Get<NeutralTag>(e).sceneObject = carrier;
            world.Get<TransformComponent>(e).transform = TransformRef{carrier};
            world.Get<HealthComponent>(e).health = 3;
        }
        for (int s = 0; s < wanted / 10; ++s) {
            const ObjectRef shot =
                engine.CreateObject({.name = "Shot", .localPosition = somewhere() + Vec3(0, 0.3f, 0)});
            const Entity e = world.NewEntity();
            ProjectileComponent& p = world.Get<ProjectileComponent>(e);
            p.playerId = r.Range(0, playerId);
            p.radius = kShotRadii[r.Range(0, 3)];
            p.transform = TransformRef{shot};
        }
        systems.Add<CheckClosePlayersSystem>();
        systems.Init();
        Gather();
    }

    void Gather() {
        Scene& scene = engine.scene;
        for (Entity e : world.GetFilter(RecordMask::Of<UnitComponent, DamageComponent>(), {})) {
            const UnitComponent& u = world.Get<UnitComponent>(e);
            frame.unitPositions.push_back(scene.WorldPosition(u.transform.object));
            frame.unitPlayerIds.push_back(u.playerId);
            frame.unitReaches.push_back(world.Get<DamageComponent>(e).attackRadius);
        }
        for (Entity e : world.GetFilter(RecordMask::Of<NeutralTag, TransformComponent, HealthComponent>(), {}))
            frame.carrierPositions.push_back(scene.WorldPosition(world.Get<TransformComponent>(e).transform.object));
        for (Entity e : world.GetFilter(RecordMask::Of<ProjectileComponent>(), {})) {
            const ProjectileComponent& p = world.Get<ProjectileComponent>(e);
            frame.projectilePositions.push_back(scene.WorldPosition(p.transform.object));
            frame.projectilePlayerIds.push_back(p.playerId);
            frame.projectileRadii.push_back(p.radius);
        }
    }
};

// Built once per size and shared by every benchmark of that size. Never torn
// down: the entity store's own statics are made after this map and so would
// be gone before it at exit.
Level& LevelOf(int units) {
    static auto& levels = *new std::map<int, std::unique_ptr<Level>>;
    auto& level = levels[units];
    if (!level) level = std::make_unique<Level>(units);
    return *level;
}

double Engaged(const EngagementResult& r) {
    int engaged = 0;
    for (const EngagementTarget& t : r.targets) engaged += t.kind != EngagementTarget::Kind::None;
    return r.targets.empty() ? 0 : double(engaged) / double(r.targets.size());
}

enum class Search { Grid, Reference };

void BM_Engagement(benchmark::State& state, Search search) {
    Level& level = LevelOf(int(state.range(0)));
    EngagementSearch grid;
    EngagementResult result;
    for (auto _ : state) {
        if (search == Search::Grid)
            grid.Find(level.frame, result);
        else
            EngagementTest::FindByWalking(level.frame, result);
        benchmark::DoNotOptimize(result.targets.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_unit"] = PerUnit(level.units);
    state.counters["engaged"] = Engaged(result);
}

void BM_EngagementRun(benchmark::State& state, Search search) {
    Level& level = LevelOf(int(state.range(0)));
    for (auto _ : state) {
        if (search == Search::Grid)
            level.systems.Run();
        else
            EngagementTest::RunByWalking(level.world, level.engine.scene);
        benchmark::ClobberMemory();
    }
    state.counters["per_unit"] = PerUnit(level.units);
}

// A pass of the walk over every pair at 50,000 units takes seconds, so the
// library times it once. The walk on the world reads two positions per pair:
// at 50,000 units one pass would take minutes, so it stops at 10,000.
BENCHMARK_CAPTURE(BM_Engagement, reference, Search::Reference)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engagement, grid, Search::Grid)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngagementRun, reference, Search::Reference)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngagementRun, grid, Search::Grid)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
