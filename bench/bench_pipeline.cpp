// Cost of one whole pipeline run, and of one whole engine frame, in a level
// built from the bundled data: rival crowds of 25 units of every type placed by
// the level set-up, neutrals, and an arena whose area grows with the number of
// units so the density stays that of a late level. The first two seconds of
// play are measured (crowds spread, walk, recruit and start to fight), and the
// world is built anew for every repetition.
//
// BM_PipelineTick  the game controller's pipeline run alone
// BM_Frame         a whole engine frame: contacts, behaviours, pipeline, delayed work
// BM_PipelineProfiled, BM_FrameProfiled
//                  the same match twice in lockstep, the engine's profiler on
//                  in one of them each tick, in turns: "off_us" and "on_us"
//                  are the mean ticks without and with it, "ratio" is on / off (the time column and
//                  "per_unit" count both ticks)
// "per_unit" is the time of one tick divided by the units placed at the start.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "ScaledLevel.h"
#include "content/GameData.h"
#include "game/frame/ECSGameController.h"
#include "content/GameBehaviours.h"
#include "game/frame/Providers.h"
#include "platform/scene/Engine.h"

namespace {

using namespace Platform;

constexpr float kAreaPerUnit = 1.0f;  // square world units of arena per unit
constexpr int kTicks = 120;           // two seconds at 60 frames per second
constexpr float kDt = 1.0f / 60.0f;

struct Level {
    Engine engine;
    Ecs::ECSGameController* controller = nullptr;
    int units = 0;

    explicit Level(int wanted) {
        const Bench::ScaledLevel scaled = Bench::LoadScaledLevel(engine, wanted, kAreaPerUnit);
        units = scaled.units;
        TemplateRef level = scaled.level;

        engine.LoadSceneNow(Content::kMenuScene);
        Content::StartLevel(engine, level);
        for (int i = 0; i < 3; ++i) engine.Frame(kDt);  // scene change, start, first layout
        for (ObjectRef ref : engine.scene.Objects())
            if (auto* c = engine.GetBehaviour<Ecs::ECSGameController>(ref)) controller = c;
        if (!controller || !controller->systems) throw std::runtime_error("the game scene did not start");
        engine.time.deltaTime = kDt;
    }
};

// Two copies of the same match, to be ticked in lockstep.
struct Twins {
    std::unique_ptr<Level> copies[2];
    int units = 0;

    explicit Twins(int wanted) {
        for (auto& copy : copies) copy = std::make_unique<Level>(wanted);
        units = copies[0]->units;
    }
};

// Runs `tick` kTicks times on a freshly built level (or pair of them), then builds the next.
template <class World, class Tick>
void MeasureTicks(benchmark::State& state, Tick tick) {
    std::unique_ptr<World> level;
    int ticks = kTicks;
    int units = 0;
    for (auto _ : state) {
        if (ticks == kTicks) {
            state.PauseTiming();
            level = std::make_unique<World>(static_cast<int>(state.range(0)));
            units = level->units;
            ticks = 0;
            state.ResumeTiming();
        }
        tick(*level);
        ++ticks;
    }
    state.counters["units"] = units;
    state.counters["per_unit"] =
        benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PipelineTick(benchmark::State& state) {
    MeasureTicks<Level>(state, [](Level& level) { level.controller->systems->Run(); });
}
BENCHMARK(BM_PipelineTick)->Arg(1000)->Arg(5000)->Arg(20000)->Iterations(kTicks)->Unit(benchmark::kMillisecond);

void BM_Frame(benchmark::State& state) {
    MeasureTicks<Level>(state, [](Level& level) { level.engine.Frame(kDt); });
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(5000)->Arg(20000)->Iterations(kTicks)->Unit(benchmark::kMillisecond);

// What timing every step and system costs: two copies of the same match ticked
// in lockstep, so each tick of one does exactly the work of the other's; in
// each tick one of them is profiled, in turns, and which goes first changes
// every two ticks, so neither copy's place in memory nor going first favours
// one side. THRONG_BENCH_SAME set: neither is profiled, and the ratio shows
// what is left of those biases.
void MeasureProfiling(benchmark::State& state, void (*tick)(Level&)) {
    using Clock = std::chrono::steady_clock;
    double seconds[2] = {0, 0};  // off, on
    int ticks = 0;
    const bool same = std::getenv("THRONG_BENCH_SAME") != nullptr;
    MeasureTicks<Twins>(state, [&](Twins& twins) {
        // Over every four ticks each copy is profiled in two and goes first in two.
        const int profiled = ticks % 2, first = (ticks / 2) % 2;
        ++ticks;
        for (int k = 0; k < 2; ++k) {
            const int which = (first + k) % 2;
            const int side = which == profiled ? 1 : 0;
            Level& level = *twins.copies[which];
            level.engine.profiler.Enable(side == 1 && !same);
            const auto start = Clock::now();
            tick(level);
            seconds[side] += std::chrono::duration<double>(Clock::now() - start).count();
        }
    });
    const double n = static_cast<double>(state.iterations());
    state.counters["off_us"] = seconds[0] / n * 1e6;
    state.counters["on_us"] = seconds[1] / n * 1e6;
    state.counters["ratio"] = seconds[0] > 0 ? seconds[1] / seconds[0] : 0;
}

void BM_PipelineProfiled(benchmark::State& state) {
    MeasureProfiling(state, [](Level& level) { level.controller->systems->Run(); });
}
BENCHMARK(BM_PipelineProfiled)->Arg(1000)->Arg(5000)->Arg(20000)->Iterations(kTicks)->Unit(benchmark::kMillisecond);

void BM_FrameProfiled(benchmark::State& state) {
    MeasureProfiling(state, [](Level& level) { level.engine.Frame(kDt); });
}
BENCHMARK(BM_FrameProfiled)->Arg(1000)->Arg(5000)->Arg(20000)->Iterations(kTicks)->Unit(benchmark::kMillisecond);

}  // namespace
