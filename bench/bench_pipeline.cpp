// Cost of one whole pipeline run, and of one whole engine frame, in a level
// built from the bundled data: rival crowds of 25 units of every type placed by
// the level set-up, neutrals, and an arena whose area grows with the number of
// units so the density stays that of a late level. The first two seconds of
// play are measured (crowds spread, walk, recruit and start to fight), and the
// world is built anew for every repetition.
//
// BM_PipelineTick  the game controller's pipeline run alone
// BM_Frame         a whole engine frame: contacts, behaviours, pipeline, delayed work
// BM_FrameShares   a whole frame with the engine's profiler on: each frame
//                  step's share of the frame, "systems" the pipeline's
//                  systems', "engine" the rest
// BM_PipelineProfiled, BM_FrameProfiled
//                  the same match twice in lockstep, the engine's profiler on
//                  in one of them each tick, in turns: "off_us" and "on_us"
//                  are the mean ticks without and with it, "ratio" is on / off
//                  (the time column and "per_unit" count both ticks)
// "per_unit" is the time of one tick divided by the units placed at the start;
// "vs_1k" is per_unit over that of the same benchmark at 1,000 units in the
// same run, both in processor time (so 1.0 is a flat cost per unit).
// "peak_B_per_unit" is the process's peak resident size while the level was
// built and played, over its units; "level_B_per_unit" the same less what was
// resident before the level was built.
#include <benchmark/benchmark.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <string>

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
// The small levels play their two seconds this many times over (each built
// anew): a tenth of a second alone is at the mercy of a busy machine, and the
// ratios per unit are read against them.
constexpr int kSmallRepeats = 5;

struct Level : Bench::PlayingLevel {
    explicit Level(int wanted) : PlayingLevel(wanted, kAreaPerUnit) {}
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

// Resident bytes of this process from /proc/self/status: "VmRSS" now, "VmHWM" the peak.
double ResidentBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    double kB = 0;
    while (status >> key) {
        if (key == field + ":") {
            status >> kB;
            return kB * 1024.0;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Processor time of this thread: a busy machine slows the wall clock's figures, not these.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Hands freed memory back and starts the peak over from what is resident then
// (Linux; elsewhere the peak stays the process's).
void ResetPeakResident() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs `tick` kTicks times on a freshly built level (or pair of them), then builds the next.
// `family` names the benchmark for the comparison with its run at 1,000 units.
template <class World, class Tick>
void MeasureTicks(benchmark::State& state, const std::string& family, Tick tick) {
    std::unique_ptr<World> level;
    int ticks = kTicks;
    int units = 0;
    double before = 0;
    double seconds = 0;  // of processor time in the ticks, as the CPU column counts them
    for (auto _ : state) {
        if (ticks == kTicks) {
            state.PauseTiming();
            level.reset();
            ResetPeakResident();
            before = ResidentBytes("VmRSS");
            level = std::make_unique<World>(static_cast<int>(state.range(0)));
            units = level->units;
            ticks = 0;
            state.ResumeTiming();
        }
        const double start = ThreadSeconds();
        tick(*level);
        seconds += ThreadSeconds() - start;
        ++ticks;
    }
    const double peak = ResidentBytes("VmHWM");
    state.counters["units"] = units;
    state.counters["per_unit"] =
        benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (units <= 0 || state.iterations() == 0) return;
    state.counters["peak_B_per_unit"] = peak / units;
    state.counters["level_B_per_unit"] = (peak - before) / units;
    // The same benchmark at 1,000 units runs first in the run.
    static std::map<std::string, double> perUnitAt1k;
    const double perUnit = seconds / static_cast<double>(state.iterations()) / units;
    if (state.range(0) == 1000) perUnitAt1k[family] = perUnit;
    if (auto it = perUnitAt1k.find(family); it != perUnitAt1k.end()) state.counters["vs_1k"] = perUnit / it->second;
}

void BM_PipelineTick(benchmark::State& state) {
    MeasureTicks<Level>(state, "PipelineTick", [](Level& level) { level.controller->systems->Run(); });
}
BENCHMARK(BM_PipelineTick)->Arg(1000)->Arg(5000)->Iterations(kSmallRepeats* kTicks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PipelineTick)->Arg(20000)->Arg(50000)->Arg(100000)->Iterations(kTicks)->Unit(benchmark::kMillisecond);

void BM_Frame(benchmark::State& state) {
    MeasureTicks<Level>(state, "Frame", [](Level& level) { level.engine.Frame(kDt); });
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(5000)->Iterations(kSmallRepeats* kTicks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)->Arg(20000)->Arg(50000)->Arg(100000)->Iterations(kTicks)->Unit(benchmark::kMillisecond);

// What timing every step and system costs: two copies of the same match ticked
// in lockstep, so each tick of one does exactly the work of the other's; in
// each tick one of them is profiled, in turns, and which goes first changes
// every two ticks, so neither copy's place in memory nor going first favours
// one side. THRONG_BENCH_SAME set: neither is profiled, and the ratio shows
// what is left of those biases.
void MeasureProfiling(benchmark::State& state, const std::string& name, void (*tick)(Level&)) {
    using Clock = std::chrono::steady_clock;
    double seconds[2] = {0, 0};  // off, on
    int ticks = 0;
    const bool same = std::getenv("THRONG_BENCH_SAME") != nullptr;
    MeasureTicks<Twins>(state, name, [&](Twins& twins) {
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
    MeasureProfiling(state, "PipelineProfiled", [](Level& level) { level.controller->systems->Run(); });
}
BENCHMARK(BM_PipelineProfiled)->Arg(1000)->Arg(5000)->Arg(20000)->Iterations(kTicks)->Unit(benchmark::kMillisecond);

void BM_FrameProfiled(benchmark::State& state) {
    MeasureProfiling(state, "FrameProfiled", [](Level& level) { level.engine.Frame(kDt); });
}
BENCHMARK(BM_FrameProfiled)->Arg(1000)->Arg(5000)->Arg(20000)->Iterations(kTicks)->Unit(benchmark::kMillisecond);

// Where a whole frame's time goes, as the engine's profiler tells it (the
// `--profile` block of the headless summary): "engine" is the share of the
// frame outside the pipeline's systems, "systems" theirs, and one counter per
// frame step (its share of the frame, "updates" including the systems').
void BM_FrameShares(benchmark::State& state) {
    Level* timed = nullptr;
    std::map<std::string, double> shares;  // after the latest frame: the level is gone by the end
    MeasureTicks<Level>(state, "FrameShares", [&](Level& level) {
        Profiler& profiler = level.engine.profiler;
        if (timed != &level) {
            timed = &level;
            profiler.Enable(true);
            profiler.Reset();
        }
        level.engine.Frame(kDt);
        shares.clear();
        for (const ProfileZone& z : profiler.Zones())
            shares[z.group == ProfileGroup::System ? "systems" : z.name] += profiler.Share(z);
    });
    for (const auto& [name, share] : shares) state.counters[name] = share;
    state.counters["engine"] = 1 - shares["systems"];
}
BENCHMARK(BM_FrameShares)->Arg(1000)->Arg(20000)->Arg(100000)->Iterations(kTicks)->Unit(benchmark::kMillisecond);

}  // namespace
