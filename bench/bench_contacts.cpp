// Cost of one fixed step of trigger contacts in a crowded arena: crowds (a
// leader with a body, a solid capsule and a trigger sphere, and a ring of unit
// capsules), neutral units standing about, and four long trigger walls at the
// edges. The crowds walk and bounce off the walls, so contacts open and close.
// The grid and the every-pair reference run on the same scenes; "per_collider"
// is the step's time divided by the number of colliders. BM_ContactsInALevel
// adds, as a level has, many objects without a collider (about 36 for each
// collider: a unit's model parts, marks, labels), which a step must not pay for.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/Random.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"

namespace {

using namespace Platform;

constexpr int kUnitsPerCrowd = 60;
constexpr float kCollidersPerSquareMetre = 3;

benchmark::Counter PerUnit(double unitsPerIteration) {
    return benchmark::Counter(unitsPerIteration,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Arena {
    Engine engine;
    std::vector<ObjectRef> leaders;
    std::vector<Vec3> velocities;  // metres per step
    float half = 0;                // half the arena's side, metres
    int colliders = 0;

    explicit Arena(int count) {
        half = 0.5f * std::sqrt(static_cast<float>(count) / kCollidersPerSquareMetre);
        Random r(7);
        for (int side = 0; side < 4; ++side) {
            const bool alongX = side < 2;
            const float at = side % 2 ? half : -half;
            ObjectDesc d{.name = "Bounds", .localPosition = alongX ? Vec3(0, 0, at) : Vec3(at, 0, 0), .tag = "Bounds"};
            d.localRotation = Quat(glm::radians(alongX ? Vec3(0, 0, 90) : Vec3(90, 0, 0)));
            ObjectRef wall = engine.CreateObject(d);
            engine.scene.Get(wall).Add(CapsuleCollider{.radius = 0.6f, .height = 2 * half, .isTrigger = true});
            colliders += 1;
        }
        // Two thirds of the rest walk in crowds, the others stand as neutrals.
        const int crowds = std::max(1, (count - 4) * 2 / 3 / (kUnitsPerCrowd + 2));
        for (int c = 0; c < crowds; ++c) {
            ObjectDesc d{.name = "Leader", .localPosition = Somewhere(r, 0.8f * half)};
            d.tag = c == 0 ? "Player" : "Enemy";
            ObjectRef leader = engine.CreateObject(d);
            SceneObject& o = engine.scene.Get(leader);
            o.Add(RigidBody{});
            o.Add(CapsuleCollider{.radius = 0.1f, .height = 0.6f, .center = {0, 0.3f, 0}});
            ObjectRef trigger = engine.CreateObject(ObjectDesc{.name = "Trigger", .parent = leader});
            engine.scene.Get(trigger).Add(SphereCollider{.radius = 1.2f, .isTrigger = true});
            for (int u = 0; u < kUnitsPerCrowd; ++u) {
                const float angle = 6.2831853f * static_cast<float>(u) / kUnitsPerCrowd;
                const float ring = 0.3f + 0.25f * static_cast<float>(u % 4);
                Unit(leader, Vec3(std::cos(angle) * ring, 0, std::sin(angle) * ring));
            }
            leaders.push_back(leader);
            velocities.push_back(Vec3{r.Range(-0.05f, 0.05f), 0, r.Range(-0.05f, 0.05f)});
            colliders += 2 + kUnitsPerCrowd;
        }
        while (colliders < count) {
            Unit({}, Somewhere(r, half));
            colliders += 1;
        }
    }

    static Vec3 Somewhere(Random& r, float extent) {
        return Vec3{r.Range(-extent, extent), 0, r.Range(-extent, extent)};  // braces: drawn left to right
    }

    void Unit(ObjectRef parent, Vec3 at) {
        ObjectRef unit = engine.CreateObject(ObjectDesc{.name = "Unit", .parent = parent, .localPosition = at});
        engine.scene.Get(unit).Add(CapsuleCollider{.radius = 0.06f, .height = 0.25f, .center = {0, 0.125f, 0}});
    }

    void Walk() {
        for (std::size_t i = 0; i < leaders.size(); ++i) {
            Vec3 p = engine.scene.LocalPosition(leaders[i]) + velocities[i];
            if (std::abs(p.x) > 0.8f * half) velocities[i].x = -velocities[i].x;
            if (std::abs(p.z) > 0.8f * half) velocities[i].z = -velocities[i].z;
            engine.scene.SetLocalPosition(leaders[i], p);
        }
    }
};

void MeasureSteps(benchmark::State& state, BroadPhase broadPhase, int plainPerCollider) {
    Arena arena(static_cast<int>(state.range(0)));
    for (int i = 0; i < plainPerCollider * arena.colliders; ++i)
        arena.engine.CreateObject(ObjectDesc{.name = "Part", .localPosition = {0, 0.5f, 0}});
    Physics& physics = arena.engine.physics();
    physics.broadPhase = broadPhase;
    physics.Step();
    std::size_t open = 0;
    for (auto _ : state) {
        arena.Walk();
        physics.Step();
        open += physics.OpenContacts().size();
    }
    state.counters["per_collider"] = PerUnit(arena.colliders);
    state.counters["contacts"] = static_cast<double>(open) / static_cast<double>(state.iterations());
}

void BM_Contacts(benchmark::State& state, BroadPhase broadPhase) { MeasureSteps(state, broadPhase, 0); }

void BM_ContactsInALevel(benchmark::State& state) { MeasureSteps(state, BroadPhase::Grid, 36); }

BENCHMARK_CAPTURE(BM_Contacts, grid, BroadPhase::Grid)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Contacts, allpairs, BroadPhase::AllPairs)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContactsInALevel)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace
