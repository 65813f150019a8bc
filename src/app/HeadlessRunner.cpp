#include "app/HeadlessRunner.h"

#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

#include <unistd.h>

#include "app/AutoplayBot.h"
#include "platform/AnalyticsEvent.h"
#include "platform/Files.h"
#include "app/CrashReport.h"
#include "app/MatchMeter.h"
#include "platform/Paths.h"
#include "app/Replay.h"
#include "content/GameData.h"
#include "game/components/Records.h"
#include "game/frame/ECSGameController.h"
#include "content/GameBehaviours.h"
#include "platform/ui/Controls.h"

namespace App {

using namespace Platform;

namespace {

Ecs::ECSGameController* FindController(Engine& engine) {
    for (ObjectRef ref : engine.scene.Objects())
        if (!engine.scene.Get(ref).isTemplate)
            if (auto* c = engine.GetBehaviour<Ecs::ECSGameController>(ref)) return c;
    return nullptr;
}

template <class... T>
EcsFilter& FilterOf(EcsWorld& world) {
    return world.GetFilter(RecordMask::Of<T...>(), RecordMask{});
}

std::string Hex(std::uint64_t v) {
    std::ostringstream s;
    s << std::hex << std::setw(16) << std::setfill('0') << v;
    return s.str();
}

class Progress {
public:
    Progress(std::ostream& out, double totalSeconds, bool bar) : out_(out), total_(totalSeconds), bar_(bar) {}

    void Update(Engine& engine, EcsWorld* world) {
        const double t = engine.time.time;
        if (bar_ && total_ > 0) {
            const int width = 30;
            const int filled = static_cast<int>(std::min(1.0, t / total_) * width);
            out_ << "\r[" << std::string(filled, '#') << std::string(width - filled, '.') << "] " << std::fixed
                 << std::setprecision(1) << t << "/" << total_ << " s" << std::flush;
        }
        if (t + 1e-9 >= nextLine_) {
            if (bar_) out_ << "\r\033[K";
            out_ << "t=" << std::fixed << std::setprecision(1) << t << "s frame " << engine.time.frameCount
                 << " entities " << (world ? world->EntityCount() : 0) << " objects " << engine.scene.ObjectCount()
                 << ", " << DescribeMatch(engine, world) << "\n";
            nextLine_ += 10.0;
        }
    }
    void Finish() {
        if (bar_) out_ << "\r\033[K" << std::flush;
    }

private:
    std::ostream& out_;
    double total_;
    bool bar_;
    double nextLine_ = 10.0;
};

std::string ResultOf(Engine& engine, Ecs::ECSGameController* controller) {
    // The result screen that is up says how the level went; with both raised
    // in one frame the lose screen is the one that stays.
    if (!controller || !controller->world) return "running";
    EcsWorld& world = *controller->world;
    Entity setup = FilterOf<Ecs::GameSetupComponent>(world).First();
    if (setup.IsNull()) return "running";
    const auto& game = world.Get<Ecs::GameSetupComponent>(setup);
    auto shown = [&](ObjectRef ref) { return engine.scene.Exists(ref) && engine.scene.ActiveSelf(ref); };
    if (shown(game.loseUI)) return "lose";
    if (shown(game.winUI)) return "win";
    return "running";
}

}  // namespace

bool TapControl(Engine& engine, std::string_view operation) {
    for (ObjectRef ref : engine.scene.Objects()) {
        const SceneObject& o = engine.scene.Get(ref);
        if (o.isTemplate || !engine.scene.ActiveInHierarchy(ref)) continue;
        if (auto* button = engine.GetBehaviour<Button>(ref); button && button->operation == operation) {
            DeliverTap(engine, ref);
            return true;
        }
    }
    return false;
}

std::string MatchResult(Engine& engine) { return ResultOf(engine, FindController(engine)); }

std::uint64_t StateHash(Engine& engine) {
    StateHasher h;
    if (auto* controller = FindController(engine); controller && controller->world) controller->world->Hash(h);
    engine.HashScene(h);
    return h.Value();
}

nlohmann::ordered_json Summarise(Engine& engine, std::uint64_t seed, int level, double wallSeconds) {
    using json = nlohmann::ordered_json;
    json crowds = json::array();
    int kills = 0;
    int neutrals = 0;
    auto* controller = FindController(engine);
    if (controller && controller->world) {
        EcsWorld& world = *controller->world;
        for (Entity e : FilterOf<Ecs::UnitParentComponent>(world)) {
            const auto& crowd = world.Get<Ecs::UnitParentComponent>(e);
            Vec3 pos = engine.scene.Exists(crowd.transform) ? engine.scene.WorldPosition(crowd.transform.object) : Vec3(0);
            crowds.push_back({{"id", crowd.playerId},
                              {"name", crowd.playerName},
                              {"unitType", crowd.unitType},
                              {"units", crowd.unitsCount},
                              {"pos", {pos.x, pos.y, pos.z}}});
        }
        Entity counter = FilterOf<Ecs::PlayerKillsComponent>(world).First();
        if (!counter.IsNull()) kills = world.Get<Ecs::PlayerKillsComponent>(counter).count;
        for (Entity e : FilterOf<Ecs::NeutralTag>(world))
            if (!world.Has<Ecs::HealthComponent>(e)) ++neutrals;
    }
    json stats = json::object();
    for (const char* name : {"recruits", "deaths", "kills", "shots", "carriers", "pickups", "typeChanges"})
        stats[name] = 0;
    for (const auto& [name, value] : engine.telemetry.Counters()) stats[name] = value;
    return json{{"seed", seed},
                {"level", level},
                {"frames", engine.time.frameCount},
                {"gameSeconds", engine.time.time},
                {"wallSeconds", wallSeconds},
                {"result", MatchResult(engine)},
                {"kills", kills},
                {"crowds", crowds},
                {"neutrals", neutrals},
                {"stats", stats},
                {"stateHash", Hex(StateHash(engine))}};
}

bool LoadData(Engine& engine, const std::string& dataDir, Content::GameData& data, std::ostream& err) {
    BehaviourRegistry registry;
    Ecs::RegisterGameBehaviours(registry);
    Content::DataErrors errors;
    if (Content::LoadGameData(engine, registry, dataDir, data, errors)) return true;
    for (const auto& e : errors) err << e.ToString() << "\n";
    err << "throng: " << errors.size() << (errors.size() == 1 ? " error" : " errors")
        << " in the authored data; nothing was started\n";
    return false;
}

int ValidateData(const Options& options, std::ostream& out, std::ostream& err) {
    Engine engine;
    Content::GameData data;
    if (!LoadData(engine, options.dataDir, data, err)) return 2;
    out << "throng: data in " << options.dataDir << " is valid: " << data.files << " files, "
        << data.levelsRandom.size() << " levels\n";
    return 0;
}

namespace {

// One level of a run, as the player lived it.
struct LevelRun {
    int storedLevel = 0;  // "CurrentLevel" when the level was started
    std::string result = "running";
    int kills = 0;
    double gameSeconds = 0;
};

int KillsOf(Ecs::ECSGameController* controller) {
    if (!controller || !controller->world) return 0;
    Entity counter = FilterOf<Ecs::PlayerKillsComponent>(*controller->world).First();
    return counter.IsNull() ? 0 : controller->world->Get<Ecs::PlayerKillsComponent>(counter).count;
}

}  // namespace

namespace {

int PlayHeadless(const Options& options, std::ostream& out, std::ostream& progress, MatchRecorder& recorder) {
    const auto wallStart = std::chrono::steady_clock::now();

    const std::filesystem::path settingsPath = ResolveSettingsPath(options.settingsPath);
    if (const std::string refusal = JsonSettingsStore::RefusePath(settingsPath); !refusal.empty()) {
        progress << "throng: " << refusal << "\n";
        return 2;
    }
    JsonSettingsStore stored(settingsPath, progress);
    // --level picks what to play without rewriting the player's progress.
    SettingsOverlay settings(stored);
    if (options.level) settings.OverrideInt("CurrentLevel", *options.level);
    RecordingHaptics haptics;
    RecordingAnalytics analytics;
    StderrLog log;
    EngineServices services;
    services.settings = &settings;
    services.haptics = &haptics;
    services.analytics = &analytics;
    services.log = &log;
    std::optional<ScriptedPointer> pointer;
    if (!options.drag.empty()) {
        std::string error;
        pointer = ScriptedPointer::Parse(options.drag, &error);
        if (!pointer) {
            progress << "throng: --drag: " << error << "\n";
            return 2;
        }
        services.pointer = &*pointer;
    }
    std::optional<AutoplayBot> bot;
    if (options.autoplay) services.pointer = &bot.emplace(options.seed);
    services.pointer = recorder.Pointer(services.pointer);
    Engine engine(services, options.seed);
    if (bot) bot->Watch(engine);

    Content::GameData data;
    if (!LoadData(engine, options.dataDir, data, progress)) return 2;
    Content::RegisterScenes(engine, data);
    const int storedBefore = settings.GetInt("CurrentLevel", 0);
    recorder.Begin({.source = "headless",
                    .seed = options.seed,
                    .level = storedBefore,
                    .levelOverride = options.level,
                    .settings = SettingsObject(stored),
                    .screen = engine.screen,
                    .dt = options.dt});
    SetCrashRecorder(&recorder);
    engine.LoadSceneNow(Content::kMenuScene);

    const int levels = std::max(1, options.campaign);
    // A campaign gives each level the time a whole level may take.
    const double seconds =
        options.seconds.value_or(options.campaign > 0 ? 600.0 : options.autoplay ? kAutoplaySeconds : 60.0);
    const bool byFrames = options.frames.has_value();
    const double total = byFrames ? static_cast<double>(*options.frames) * options.dt : seconds * levels;
    Progress bar(progress, total, isatty(STDERR_FILENO) == 1);
    progress << "throng: headless, seed " << options.seed << ", level " << storedBefore << ", "
             << (options.campaign > 0 ? std::to_string(levels) + " levels, " : std::string())
             << (byFrames ? std::to_string(*options.frames) + " frames" : std::to_string(seconds) + " s") << " at dt "
             << options.dt << "\n";

    std::int64_t frame = 0;
    auto frameBudgetLeft = [&] { return !byFrames || frame < *options.frames; };
    const std::int64_t crashAt = TestCrashFrame();
    auto step = [&] {
        recorder.BeginFrame(options.dt, engine.screen);
        engine.Frame(options.dt);
        ++frame;
        if (frame == crashAt) CrashForTest();
    };
    auto tap = [&](std::string_view operation) {
        if (!TapControl(engine, operation)) return false;
        recorder.Control(std::string(operation));
        return true;
    };
    std::vector<LevelRun> runs;
    MatchMeter meter;  // the level played last
    BehaviourRef controllerRef;  // found once per level: a scan of the scene each frame would cost more than the frame
    for (int i = 0; i < levels && frameBudgetLeft(); ++i) {
        // The menu starts in its first frame; then the player taps its start control.
        step();
        LevelRun run;
        run.storedLevel = settings.GetInt("CurrentLevel", 0);
        if (!tap("StartLevel")) {
            progress << "throng: the menu shows no control bound to StartLevel; nothing to play\n";
            return 1;
        }
        const double started = engine.time.time;
        // One match counts the menu's frame too; a campaign gives every level the whole time.
        const double deadline = options.campaign > 0 ? started + seconds : seconds;
        Ecs::ECSGameController* controller = nullptr;
        controllerRef = {};
        meter = MatchMeter{};
        while (frameBudgetLeft() && (byFrames || engine.time.time + 1e-9 < deadline)) {
            step();
            controller = engine.Resolve<Ecs::ECSGameController>(controllerRef);
            if (!controller && (controller = FindController(engine))) controllerRef = controller->self();
            bar.Update(engine, controller ? controller->world.get() : nullptr);
            if (controller && controller->world) meter.Add(SampleMatch(engine, *controller->world, engine.time.time - started));
            if (ResultOf(engine, controller) != "running") break;
        }
        run.result = ResultOf(engine, controller);
        run.kills = KillsOf(controller);
        run.gameSeconds = engine.time.time - started;
        runs.push_back(run);
        if (options.campaign > 0)
            progress << (isatty(STDERR_FILENO) == 1 ? "\r\033[K" : "") << "throng: level " << run.storedLevel << ": "
                     << run.result << ", " << run.kills << " kills, " << std::fixed << std::setprecision(1)
                     << run.gameSeconds << " s\n";
        if (i + 1 == levels || run.result == "running") break;  // out of time: the campaign stops here
        // A moment on the result screen, then its control back to the menu.
        for (int k = 0; k < 60 && frameBudgetLeft(); ++k) step();
        if (!tap("Restart")) {
            progress << "throng: the result screen shows no control bound to Restart\n";
            return 1;
        }
        step();  // the menu loads at the end of this frame
    }
    bar.Finish();

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    auto summary = Summarise(engine, options.seed, storedBefore, wall);
    summary["storedLevelBefore"] = storedBefore;
    summary["storedLevelAfter"] = settings.GetInt("CurrentLevel", 0);
    summary["coins"] = settings.GetInt("Coins", 0);
    summary["camera"] = meter.Camera();
    summary["unitsAt20s"] = meter.UnitsAtGrowthTime();
    summary["longestQuietTwo"] = meter.LongestQuietTwo();
    auto events = nlohmann::ordered_json::array();
    for (const auto& e : analytics.Events()) events.push_back(nlohmann::ordered_json::parse(ToJson(e).dump()));
    summary["analytics"] = events;
    if (options.campaign > 0) {
        auto list = nlohmann::ordered_json::array();
        for (const LevelRun& r : runs)
            list.push_back({{"level", r.storedLevel}, {"result", r.result}, {"kills", r.kills}, {"gameSeconds", r.gameSeconds}});
        summary["levels"] = list;
    }
    recorder.End(StateHash(engine));
    if (!SaveRecording(options, recorder, progress)) return 1;
    const std::string line = summary.dump();
    out << line << "\n" << std::flush;
    if (!options.reportPath.empty()) {
        try {
            Files::WriteAtomic(options.reportPath, line + "\n");
        } catch (const std::exception& e) {
            progress << "throng: --report: " << e.what() << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace

int RunHeadless(const Options& options, std::ostream& out, std::ostream& progress) {
    // Every run is recorded, so a crash report holds the match up to the crash;
    // an exception is reported here, while the recording still stands.
    MatchRecorder recorder;
    try {
        return PlayHeadless(options, out, progress, recorder);
    } catch (const std::exception& e) {
        ReportException(e.what());
        throw;
    }
}

}  // namespace App
