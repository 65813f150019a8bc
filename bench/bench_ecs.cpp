// Costs of the entity store on the paths the game pays for every frame: walking a
// filter, creating and destroying entities, adding and deleting records.
// Every result carries a per-entity or per-operation counter printed in seconds
// (for example "per_entity=1.2ns"), so rows with different batch sizes compare.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/ecs/EcsFilter.h"
#include "platform/ecs/EcsPool.h"
#include "platform/ecs/EcsRecordType.h"
#include "platform/ecs/EcsWorld.h"

namespace {

using Platform::EcsFilter;
using Platform::EcsWorld;
using Platform::Entity;
using Platform::RecordMask;

struct Position {
    float x = 0, y = 0, z = 0;
};
struct Velocity {
    float x = 0, y = 0, z = 0;  // units per second
};

constexpr float kDt = 1.0f / 60.0f;

// Seconds per unit of work, shown by the console reporter with an SI prefix ("ns").
benchmark::Counter PerUnit(double unitsPerIteration) {
    return benchmark::Counter(unitsPerIteration,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Velocities of order one keep positions finite and normal however long the run lasts.
Velocity VelocityOf(std::uint32_t i) {
    return Velocity{1.0f + static_cast<float>(i % 7), -0.5f, 0.25f * static_cast<float>(i % 3)};
}

// `members` entities carry both records; after every fourth member one noise entity
// carries just one of them, so the filter covers 80% of the world and its members'
// indices have gaps, as they do once a crowd has fought for a while.
struct MovingWorld {
    EcsWorld world;
    EcsFilter* filter = nullptr;

    explicit MovingWorld(std::uint32_t members) {
        filter = &world.GetFilter(RecordMask::Of<Position, Velocity>(), RecordMask{});
        for (std::uint32_t i = 0; i < members; ++i) {
            Entity e = world.NewEntity();
            world.Get<Position>(e) = Position{static_cast<float>(i), 0, 0};
            world.Get<Velocity>(e) = VelocityOf(i);
            if (i % 4 != 3) continue;
            Entity noise = world.NewEntity();
            if (i % 8 == 3)
                world.Get<Position>(noise);
            else
                world.Get<Velocity>(noise);
        }
    }
};

// One frame of movement: the update every loop below makes.
inline void Move(Position& p, const Velocity& v) {
    p.x += v.x * kDt;
    p.y += v.y * kDt;
    p.z += v.z * kDt;
}

// One frame of movement over every member of the filter, reaching each record
// through the world (kPoolAt false) or through its pool looked up once per run,
// as a system does (kPoolAt true).
template <bool kPoolAt>
void FilterIterate(benchmark::State& state) {
    const auto members = static_cast<std::uint32_t>(state.range(0));
    MovingWorld m(members);
    EcsWorld& world = m.world;
    if (m.filter->Count() != members) state.SkipWithError("filter holds the wrong entities");
    auto& positions = world.Pool<Position>();
    auto& velocities = world.Pool<Velocity>();
    for (auto _ : state) {
        for (Entity e : *m.filter) {
            if constexpr (kPoolAt)
                Move(positions.At(e.index), velocities.At(e.index));
            else
                Move(world.Get<Position>(e), world.Get<Velocity>(e));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * members);
    state.counters["per_entity"] = PerUnit(members);
}

void BM_FilterIterate_Get(benchmark::State& state) { FilterIterate<false>(state); }
BENCHMARK(BM_FilterIterate_Get)->Arg(100000);
void BM_FilterIterate_PoolAt(benchmark::State& state) { FilterIterate<true>(state); }
BENCHMARK(BM_FilterIterate_PoolAt)->Arg(100000);

// The floor the filter loops are judged against: the same update over packed arrays.
void MoveAll(Position* positions, const Velocity* velocities, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) Move(positions[i], velocities[i]);
}

// Context for the ratio above, not a replacement for it: the compiler turns the
// plain loop into SIMD code, which a loop through a filter's handles cannot be.
// The same loop kept scalar separates that gain from the store's own costs; out
// of line, so it stays scalar wherever it is called from.
#if defined(__clang__)
#define THRONG_BENCH_SCALAR_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#define THRONG_BENCH_SCALAR_FUNCTION __attribute__((noinline))
#elif defined(__GNUC__)
#define THRONG_BENCH_SCALAR_LOOP
#define THRONG_BENCH_SCALAR_FUNCTION __attribute__((noinline, optimize("no-tree-vectorize", "no-tree-slp-vectorize")))
#else
#define THRONG_BENCH_SCALAR_LOOP
#define THRONG_BENCH_SCALAR_FUNCTION
#endif

THRONG_BENCH_SCALAR_FUNCTION void MoveAllScalar(Position* positions, const Velocity* velocities, std::uint32_t count) {
    THRONG_BENCH_SCALAR_LOOP
    for (std::uint32_t i = 0; i < count; ++i) Move(positions[i], velocities[i]);
}

// Packed arrays moved by kMoveAll, one of the two above.
template <void (*kMoveAll)(Position*, const Velocity*, std::uint32_t)>
void PlainVectorLoop(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    std::vector<Position> positions(count);
    std::vector<Velocity> velocities(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        positions[i] = Position{static_cast<float>(i), 0, 0};
        velocities[i] = VelocityOf(i);
    }
    for (auto _ : state) {
        // The arrays escape, so the stores below cannot be dropped as dead.
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(velocities.data());
        kMoveAll(positions.data(), velocities.data(), count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
    state.counters["per_entity"] = PerUnit(count);
}

void BM_PlainVectorLoop(benchmark::State& state) { PlainVectorLoop<MoveAll>(state); }
BENCHMARK(BM_PlainVectorLoop)->Arg(100000);
void BM_PlainVectorLoopScalar(benchmark::State& state) { PlainVectorLoop<MoveAllScalar>(state); }
BENCHMARK(BM_PlainVectorLoopScalar)->Arg(100000);

// One entity made and removed again: the cost of a short-lived projectile or
// effect. The index comes back from the free list every time after the first.
void BM_CreateDestroyEntity(benchmark::State& state) {
    EcsWorld world;
    for (auto _ : state) {
        Entity e = world.NewEntity();
        benchmark::DoNotOptimize(e);
        world.Destroy(e);
    }
    state.counters["per_pair"] = PerUnit(1);
}
BENCHMARK(BM_CreateDestroyEntity);

constexpr std::uint32_t kBatch = 10000;

// Runs `work`; returns the seconds it took when `kTimed`, otherwise 0 without reading the clock.
template <bool kTimed, class Work>
double Clocked(Work&& work) {
    if constexpr (kTimed) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } else {
        work();
        return 0;
    }
}

// Create and destroy are timed apart with manual timing: each iteration runs a
// batch of both, and the clock covers only the half being measured (the CPU
// column still counts both). Reading one clock twice per 10,000 operations adds
// under 0.01 ns to each; pausing the automatic timer reads several clocks per
// pause and is itself costly, and subtracting one benchmark from another would
// add both runs' noise to a small difference.
//
// range(0) == 0: every iteration starts a new world, so each create grows the
// world's arrays (the cost while a level fills up).
// range(0) == 1: one world throughout, so creates reuse freed indices (the steady
// state of a level in which units die and spawn).
void BM_CreateEntity(benchmark::State& state) {
    const bool recycled = state.range(0) != 0;
    std::vector<Entity> batch(kBatch);
    EcsWorld steady;
    for (auto _ : state) {
        EcsWorld fresh;
        EcsWorld& world = recycled ? steady : fresh;
        state.SetIterationTime(Clocked<true>([&] {
            for (Entity& e : batch) e = world.NewEntity();
        }));
        benchmark::DoNotOptimize(batch.data());
        for (const Entity& e : batch) world.Destroy(e);
    }
    state.counters["per_create"] = PerUnit(kBatch);
}
BENCHMARK(BM_CreateEntity)->ArgName("recycled")->Arg(0)->Arg(1)->UseManualTime();

// range(0) is how many records each entity carries when destroyed: none (a bare
// handle), or a position and a velocity while a filter over both is live (a unit).
void BM_DestroyEntity(benchmark::State& state) {
    const bool withRecords = state.range(0) != 0;
    EcsWorld world;
    if (withRecords) world.GetFilter(RecordMask::Of<Position, Velocity>(), RecordMask{});
    std::vector<Entity> batch(kBatch);
    for (auto _ : state) {
        for (Entity& e : batch) {
            e = world.NewEntity();
            if (!withRecords) continue;
            world.Get<Position>(e);
            world.Get<Velocity>(e);
        }
        state.SetIterationTime(Clocked<true>([&] {
            for (const Entity& e : batch) world.Destroy(e);
        }));
    }
    if (world.EntityCount() != 0) state.SkipWithError("entities survived Destroy");
    state.counters["per_destroy"] = PerUnit(kBatch);
}
BENCHMARK(BM_DestroyEntity)->ArgName("records")->Arg(0)->Arg(2)->UseManualTime();

// A record given and taken back on an entity that keeps another, as when a unit
// picks up and loses a power-up. range(0) is the number of live filters naming the
// record: 0, or 1 (a filter over Position and Velocity, which the entity joins and
// leaves each time, next to 1,000 members that stay).
void BM_AddDeleteRecord(benchmark::State& state) {
    const bool withFilter = state.range(0) != 0;
    EcsWorld world;
    EcsFilter* filter = nullptr;
    if (withFilter) filter = &world.GetFilter(RecordMask::Of<Position, Velocity>(), RecordMask{});
    for (int i = 0; i < 1000; ++i) {
        Entity other = world.NewEntity();
        world.Get<Position>(other);
        world.Get<Velocity>(other);
    }
    Entity e = world.NewEntity();
    world.Get<Position>(e);  // keeps the entity alive while it has no velocity
    for (auto _ : state) {
        Velocity& v = world.Get<Velocity>(e);
        benchmark::DoNotOptimize(&v);
        world.Del<Velocity>(e);
    }
    if (!world.IsAlive(e) || (filter && filter->Count() != 1000)) state.SkipWithError("entity or filter is wrong");
    state.counters["per_pair"] = PerUnit(1);
}
BENCHMARK(BM_AddDeleteRecord)->ArgName("filters")->Arg(0)->Arg(1);

// Add and delete timed apart, each over a batch of 10,000 entities that keep a
// position, by the same manual timing as create and destroy. Unlike the pair
// above, every operation touches a different entity, as when a power-up reaches
// a whole crowd. range(0) is the number of live filters naming the record.
struct RecordBatch {
    EcsWorld world;
    EcsFilter* filter = nullptr;
    std::vector<Entity> entities;

    explicit RecordBatch(bool withFilter) {
        if (withFilter) filter = &world.GetFilter(RecordMask::Of<Position, Velocity>(), RecordMask{});
        entities.reserve(kBatch);
        for (std::uint32_t i = 0; i < kBatch; ++i) {
            entities.push_back(world.NewEntity());
            world.Get<Position>(entities.back());
        }
    }
    // Between iterations every entity is back to a lone position, outside the filter.
    bool Settled() const { return world.EntityCount() == kBatch && (!filter || filter->Empty()); }
};

// Each iteration gives every entity a velocity and takes it back again; the
// clock covers the adds (kTimeAdds true) or the deletes.
template <bool kTimeAdds>
void AddThenDeleteRecord(benchmark::State& state) {
    RecordBatch b(state.range(0) != 0);
    for (auto _ : state) {
        double seconds = Clocked<kTimeAdds>([&] {
            for (const Entity& e : b.entities) benchmark::DoNotOptimize(&b.world.Get<Velocity>(e));
        });
        seconds += Clocked<!kTimeAdds>([&] {
            for (const Entity& e : b.entities) b.world.Del<Velocity>(e);
        });
        state.SetIterationTime(seconds);
    }
    if (!b.Settled()) state.SkipWithError("entity or filter is wrong");
    state.counters[kTimeAdds ? "per_add" : "per_delete"] = PerUnit(kBatch);
}

void BM_AddRecord(benchmark::State& state) { AddThenDeleteRecord<true>(state); }
BENCHMARK(BM_AddRecord)->ArgName("filters")->Arg(0)->Arg(1)->UseManualTime();
void BM_DeleteRecord(benchmark::State& state) { AddThenDeleteRecord<false>(state); }
BENCHMARK(BM_DeleteRecord)->ArgName("filters")->Arg(0)->Arg(1)->UseManualTime();

}  // namespace
