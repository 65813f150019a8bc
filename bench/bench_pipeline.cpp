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
//                  the same, half the ticks with the engine's profiler off and
//                  half with it on, interleaved through the same stretch of
//                  the match: "off_us" and "on_us" are the mean ticks, "ratio"
//                  is on / off
// "per_unit" is the time of one tick divided by the units placed at the start.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cmath>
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
    }
};

// Runs `tick` kTicks times on a freshly built level, then builds the next.
template <class Tick>
void MeasureTicks(benchmark::State& state, Tick tick) {
    std::unique_ptr<Level> level;
    int ticks = kTicks;
    int units = 0;
    for (auto _ : state) {
        if (ticks == kTicks) {
            state.PauseTiming();
            level = std::make_unique<Level>(static_cast<int>(state.range(0)));
            units = level->units;
            level->engine.time.deltaTime = kDt;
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
    MeasureTicks(state, [](Level& level) { level.controller->systems->Run(); });
}
BENCHMARK(BM_PipelineTick)->Arg(1000)->Arg(5000)->Arg(20000)->Iterations(kTicks)->Unit(benchmark::kMillisecond);

void BM_Frame(benchmark::State& state) {
    MeasureTicks(state, [](Level& level) { level.engine.Frame(kDt); });
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(5000)->Arg(20000)->Iterations(kTicks)->Unit(benchmark::kMillisecond);

// What timing every step and system costs: `tick` with the profiler off and
// on. Which ticks are timed follows the Thue-Morse sequence (the parity of the
// tick's number of one bits), so work that comes round every few frames falls
// on both halves alike.
void MeasureProfiling(benchmark::State& state, void (*tick)(Level&)) {
    using Clock = std::chrono::steady_clock;
    double seconds[2] = {0, 0};  // off, on
    double ticks[2] = {0, 0};
    unsigned n = 0;
    MeasureTicks(state, [&](Level& level) {
        const int profiling = std::popcount(n++) & 1;
        level.engine.profiler.Enable(profiling == 1);
        const auto start = Clock::now();
        tick(level);
        seconds[profiling] += std::chrono::duration<double>(Clock::now() - start).count();
        ++ticks[profiling];
    });
    const double off = ticks[0] > 0 ? seconds[0] / ticks[0] : 0, on = ticks[1] > 0 ? seconds[1] / ticks[1] : 0;
    state.counters["off_us"] = off * 1e6;
    state.counters["on_us"] = on * 1e6;
    state.counters["ratio"] = off > 0 ? on / off : 0;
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
