// What drawing costs as crowds grow: a late level from the bundled data,
// scaled to N units (rival crowds of 25 of every type, neutrals, an arena that
// grows with them), played for one second so shots fly and effects play, then
// turned into a frame's draw list again and again. The list is what the GL
// backend submits, one call per batch, so its counters are the frame's:
//
//   draw_calls         calls per frame; flat in N, since every shape is instanced
//   triangles          triangles submitted per frame
//   triangles_in_view  of those, the ones of instances and sprites that reach
//                      into the camera's view (what the GPU cannot skip)
//   instances          shapes submitted
//   ns_per_unit        the CPU time of one build over the units in the scene:
//                      flat when the cost of a frame grows no faster than the crowds
//
// BM_BuildFrame looks through the game's camera, which sees a few dozen units
// whatever N is; BM_BuildFrameWholeArena pulls the camera back until the whole
// arena and every unit is in view, where the soldiers stand a few pixels tall.
// The second argument is what the build may leave out: 0 nothing (every shape
// at full detail, as before culling), 1 what is out of view and the detail too
// small to see (as the game draws).
//
// The time is the CPU's share of a frame: walking the scene and filling the arrays.
// With feedback, each frame also reads the match for its flashes, pops and boost
// rings, as it does after every frame of play (the frame counter is stepped so the
// presenter takes each pass for a new frame).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

#include "ScaledLevel.h"
#include "app/MatchPresenter.h"
#include "content/GameData.h"
#include "content/GameBehaviours.h"
#include "game/frame/Providers.h"
#include "platform/render/FrameBuilder.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Projection.h"
#include "platform/ui/CanvasItems.h"

namespace {

using namespace Platform;

constexpr float kDt = 1.0f / 60.0f;

struct Level {
    Engine engine;
    int units = 0;
    float bounds = 0;  // the arena's half width

    explicit Level(int wanted) {
        const Bench::ScaledLevel scaled = Bench::LoadScaledLevel(engine, wanted, 1.0f);
        units = scaled.units;
        TemplateRef level = scaled.level;
        bounds = engine.GetBehaviour<Ecs::LevelProvider>(level.object)->value.bounds;

        engine.screen = FitScreen({390, 844}).screen;
        engine.LoadSceneNow(Content::kMenuScene);
        Content::StartLevel(engine, level);
        for (int i = 0; i < 60; ++i) engine.Frame(kDt);
    }

    // Built once for each size, for every benchmark that asks for it.
    static Level& Of(int wanted) {
        static std::map<int, std::unique_ptr<Level>> levels;
        auto& level = levels[wanted];
        if (!level) level = std::make_unique<Level>(wanted);
        return *level;
    }
};

// Moves the main camera back along its view, widening it, until every corner
// of the arena is on the screen; puts it back as it was when it goes.
class WholeArenaView {
public:
    explicit WholeArenaView(Level& level) : scene_(level.engine.scene) {
        camera_ = FindMainCamera(scene_);
        if (camera_.IsNull()) throw std::runtime_error("the level has no camera");
        lens_ = *scene_.Get(camera_.object).camera();
        rig_ = scene_.Parent(camera_.object);
        at_ = scene_.LocalPosition(camera_.object);
        if (!rig_.IsNull()) {
            rigAt_ = scene_.LocalPosition(rig_);
            scene_.SetWorldPosition(rig_, {0, 0, 0});
        }
        Camera& lens = *scene_.Get(camera_.object).camera();
        lens.fieldOfView = 40;
        lens.farPlane = 5000;
        const Vec2 screen = level.engine.screen;
        const float b = level.bounds;
        for (float k = 1; k < 1000; k *= 1.05f) {
            scene_.SetLocalPosition(camera_.object, at_ * k);
            bool all = true;
            for (const Vec3 corner : {Vec3(-b, 0, -b), Vec3(b, 0, -b), Vec3(-b, 0, b), Vec3(b, 0, b)}) {
                const Vec3 p = WorldToScreenPoint(scene_, camera_, screen, corner);
                all = all && p.z > 0 && p.x >= 0 && p.x <= screen.x && p.y >= 0 && p.y <= screen.y;
            }
            if (all) break;
        }
    }
    ~WholeArenaView() {
        *scene_.Get(camera_.object).camera() = lens_;
        scene_.SetLocalPosition(camera_.object, at_);
        if (!rig_.IsNull()) scene_.SetLocalPosition(rig_, rigAt_);
    }
    WholeArenaView(const WholeArenaView&) = delete;
    WholeArenaView& operator=(const WholeArenaView&) = delete;

private:
    Scene& scene_;
    CameraRef camera_;
    Camera lens_;
    ObjectRef rig_;
    Vec3 at_{0}, rigAt_{0};
};

Render::FrameOptions Options(const benchmark::State& state) {
    const bool lean = state.range(1) != 0;
    return Render::FrameOptions{.cull = lean, .lowDetail = lean};
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Builds frames as long as the benchmark asks; the CPU time per frame.
double BuildFrames(benchmark::State& state, Level& level, Render::FrameBuilder& builder, Render::DrawList& list) {
    const double start = ThreadSeconds();
    for (auto _ : state) {
        builder.Build(level.engine, list);
        benchmark::DoNotOptimize(list.instances.data());
    }
    return (ThreadSeconds() - start) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void Report(benchmark::State& state, const Level& level, const Render::DrawList& list, double seconds) {
    state.counters["units"] = level.units;
    state.counters["draw_calls"] = list.DrawCalls();
    state.counters["triangles"] = static_cast<double>(list.Triangles());
    state.counters["triangles_in_view"] = static_cast<double>(list.TrianglesInView());
    state.counters["instances"] = static_cast<double>(list.instances.size());
    state.counters["ns_per_unit"] = seconds * 1e9 / level.units;
}

void BM_BuildFrame(benchmark::State& state) {
    Level& level = Level::Of(static_cast<int>(state.range(0)));
    Render::FrameBuilder builder(nullptr, Options(state));  // text aside: it does not grow with the crowds
    Render::DrawList list;
    const double seconds = BuildFrames(state, level, builder, list);
    Report(state, level, list, seconds);
}

void BM_BuildFrameWholeArena(benchmark::State& state) {
    Level& level = Level::Of(static_cast<int>(state.range(0)));
    const WholeArenaView view(level);
    Render::FrameBuilder builder(nullptr, Options(state));
    Render::DrawList list;
    const double seconds = BuildFrames(state, level, builder, list);
    Report(state, level, list, seconds);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int units : {1000, 5000, 10000, 20000, 50000, 100000})
        for (int lean : {0, 1}) b->Args({units, lean});
}
BENCHMARK(BM_BuildFrame)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFrameWholeArena)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_BuildFrameWithFeedback(benchmark::State& state) {
    Level& level = Level::Of(static_cast<int>(state.range(0)));
    Render::FrameBuilder builder;
    Render::DrawList list;
    App::MatchPresenter presenter;
    for (auto _ : state) {
        ++level.engine.time.frameCount;
        presenter.Observe(level.engine);
        builder.Build(level.engine, list, &presenter.Overlay());
        benchmark::DoNotOptimize(list.instances.data());
    }
    state.counters["units"] = level.units;
    state.counters["draw_calls"] = list.DrawCalls();
}
BENCHMARK(BM_BuildFrameWithFeedback)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
