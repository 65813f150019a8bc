// What drawing costs as crowds grow: a late level from the bundled data,
// scaled to N units (rival crowds of 25 of every type, neutrals, an arena that
// grows with them), played for one second so shots fly and effects play, then
// turned into a frame's draw list again and again. The list is what the GL
// backend submits, one call per batch, so its counters are the frame's:
//
//   draw_calls  calls per frame; flat in N, since every shape is instanced
//   triangles   triangles per frame; grows with N
//   instances   shapes drawn
//
// The time is the CPU's share of a frame: walking the scene and filling the arrays.
// With feedback, each frame also reads the match for its flashes, pops and boost
// rings, as it does after every frame of play (the frame counter is stepped so the
// presenter takes each pass for a new frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "ScaledLevel.h"
#include "app/MatchPresenter.h"
#include "content/GameData.h"
#include "content/GameBehaviours.h"
#include "game/frame/Providers.h"
#include "platform/render/FrameBuilder.h"
#include "platform/scene/Engine.h"
#include "platform/ui/CanvasItems.h"

namespace {

using namespace Platform;

constexpr float kDt = 1.0f / 60.0f;

struct Level {
    Engine engine;
    int units = 0;

    explicit Level(int wanted) {
        const Bench::ScaledLevel scaled = Bench::LoadScaledLevel(engine, wanted, 1.0f);
        units = scaled.units;
        TemplateRef level = scaled.level;

        engine.screen = FitScreen({390, 844}).screen;
        engine.LoadSceneNow(Content::kMenuScene);
        Content::StartLevel(engine, level);
        for (int i = 0; i < 60; ++i) engine.Frame(kDt);
    }
};

void BM_BuildFrame(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    Render::FrameBuilder builder;  // text aside: it does not grow with the crowds
    Render::DrawList list;
    for (auto _ : state) {
        builder.Build(level.engine.scene, level.engine.screen, list);
        benchmark::DoNotOptimize(list.instances.data());
    }
    state.counters["units"] = level.units;
    state.counters["draw_calls"] = list.DrawCalls();
    state.counters["triangles"] = static_cast<double>(list.Triangles());
    state.counters["instances"] = static_cast<double>(list.instances.size());
}
BENCHMARK(BM_BuildFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BuildFrameWithFeedback(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    Render::FrameBuilder builder;
    Render::DrawList list;
    App::MatchPresenter presenter;
    for (auto _ : state) {
        ++level.engine.time.frameCount;
        presenter.Observe(level.engine);
        builder.Build(level.engine.scene, level.engine.screen, list, &presenter.Overlay());
        benchmark::DoNotOptimize(list.instances.data());
    }
    state.counters["units"] = level.units;
    state.counters["draw_calls"] = list.DrawCalls();
}
BENCHMARK(BM_BuildFrameWithFeedback)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
