// What the rules of crowd against crowd cost as the level grows: the pipeline
// run alone, in the bundled late level scaled to N units (bench/ScaledLevel.h,
// one square world unit of arena per unit), over the first two seconds of play,
// with the engine's profiler timing each system. The world is built anew for
// every repetition.
//
// BM_CrowdPipelineTick  one pipeline run
//   "per_unit"    the time of one run divided by the units placed at the start
//   "crowds_us"   mean microseconds per run of the systems that set crowd
//                 against crowd: the sword dash and the sword sweep, the rival
//                 decisions, the recruits' crowd look-up and the eliminations
//   "crowds_share" their share of the run
//   "<System>_us" each of them alone
// THRONG_BENCH_ZONES set: every system's mean microseconds per run go to the
// standard error as well, to see what else grows with the level, and the state
// hash at the end of each repetition, to compare two builds' matches.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "ScaledLevel.h"
#include "app/MatchState.h"
#include "content/GameBehaviours.h"
#include "content/GameData.h"
#include "game/frame/ECSGameController.h"
#include "platform/scene/Engine.h"

namespace {

using namespace Platform;

constexpr float kAreaPerUnit = 1.0f;
constexpr int kTicks = 120;  // two seconds at 60 frames per second
constexpr float kDt = 1.0f / 60.0f;

constexpr const char* kCrowdSystems[] = {"SwordBoostSystem", "SwordAdditionalDamageSystem", "NewEnemyControllerSystem",
                                         "UnitAddSystem", "UnitColumnSystem"};

struct Level : Bench::PlayingLevel {
    explicit Level(int wanted) : PlayingLevel(wanted, kAreaPerUnit) { engine.profiler.Enable(true); }
};

// Named "Ecs::<name>" by the pipeline.
bool IsCrowdSystem(const std::string& zone, std::string* shortName) {
    for (const char* name : kCrowdSystems)
        if (zone == std::string("Ecs::") + name) {
            *shortName = name;
            return true;
        }
    return false;
}

void BM_CrowdPipelineTick(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    std::unique_ptr<Level> level;
    int ticks = kTicks;
    int units = 0;
    // Summed over every repetition's profile.
    double runUs = 0, crowdsUs = 0;
    std::map<std::string, double> perSystemUs, everyZoneUs;
    const bool report = std::getenv("THRONG_BENCH_ZONES") != nullptr;
    auto fold = [&] {
        if (!level) return;
        if (report)
            std::fprintf(stderr, "%d units stateHash %016llx\n", units,
                         static_cast<unsigned long long>(App::StateHash(level->engine)));
        const Profiler& p = level->engine.profiler;
        const double frames = static_cast<double>(p.Frames());
        runUs += p.FrameMeanUs() * frames;
        for (const ProfileZone& z : p.Zones()) {
            if (z.group == ProfileGroup::System) everyZoneUs[z.name] += z.totalUs;
            std::string name;
            if (z.group != ProfileGroup::System || !IsCrowdSystem(z.name, &name)) continue;
            crowdsUs += z.totalUs;
            perSystemUs[name] += z.totalUs;
        }
    };
    for (auto _ : state) {
        if (ticks == kTicks) {
            state.PauseTiming();
            fold();
            level = std::make_unique<Level>(static_cast<int>(state.range(0)));
            units = level->units;
            ticks = 0;
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        level->controller->systems->Run();
        level->engine.profiler.EndFrame(Clock::now() - start);
        ++ticks;
    }
    fold();
    const double n = static_cast<double>(state.iterations());
    state.counters["units"] = units;
    state.counters["per_unit"] =
        benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["crowds_us"] = crowdsUs / n;
    state.counters["crowds_share"] = runUs > 0 ? crowdsUs / runUs : 0;
    for (const auto& [name, us] : perSystemUs) state.counters[name + "_us"] = us / n;
    if (report)
        for (const auto& [name, us] : everyZoneUs)
            std::fprintf(stderr, "%d units %s %.1f us\n", units, name.c_str(), us / n);
}
BENCHMARK(BM_CrowdPipelineTick)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->Arg(100000)
    ->Iterations(kTicks)
    ->Unit(benchmark::kMillisecond);

}  // namespace
