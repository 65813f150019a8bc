#include "app/HeadlessRunner.h"

#include <chrono>
#include <iomanip>
#include <cmath>
#include <iostream>
#include <string>

#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "app/CrashReport.h"
#include "app/MatchMeter.h"
#include "app/MatchView.h"
#include "app/ProfileReport.h"
#include "platform/AnalyticsEvent.h"
#include "platform/Files.h"

#ifdef __EMSCRIPTEN__
// Under Node every standard stream reads as a terminal to the C library, even
// a pipe; Node itself knows. (Asked of the descriptor: making process.stderr's
// stream to ask it took about 3 ms of every run.)
// clang-format off
EM_JS(int, throng_stderr_is_terminal, (), {
    return typeof process !== "undefined" && require("tty").isatty(2) ? 1 : 0;
});
// clang-format on
#endif

namespace App {

using namespace Platform;

namespace {

// The bar is drawn only to a terminal: to a pipe or a file it would be a write
// every tenth of a second of play for no one to see.
bool ProgressIsSeen() {
#ifdef __EMSCRIPTEN__
    return throng_stderr_is_terminal() == 1;
#else
    return isatty(STDERR_FILENO) == 1;
#endif
}

class Progress {
public:
    Progress(std::ostream& out, double totalSeconds, bool bar) : out_(out), total_(totalSeconds), bar_(bar) {}

    void Update(Engine& engine, EcsWorld* world) {
        const double t = engine.time.time;
        if (bar_ && total_ > 0) {
            const int width = 30;
            const int filled = static_cast<int>(std::min(1.0, t / total_) * width);
            // Drawn again only when it reads differently (its time is in tenths): a write
            // a frame is most of a short frame's time, and far more under Node, whose writes wait.
            const long tenths = std::lround(t * 10);
            if (filled != drawnFilled_ || tenths != drawnTenths_) {
                drawnFilled_ = filled;
                drawnTenths_ = tenths;
                out_ << "\r[" << std::string(filled, '#') << std::string(width - filled, '.') << "] " << std::fixed
                     << std::setprecision(1) << t << "/" << total_ << " s" << std::flush;
            }
        }
        if (t + 1e-9 >= nextLine_) {
            if (bar_) out_ << "\r\033[K";
            drawnFilled_ = -1;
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
    int drawnFilled_ = -1;  // the bar as last drawn
    long drawnTenths_ = -1;
    double nextLine_ = 10.0;
};

// One frame of a match and what the runner reads after it; false once the
// match has ended. Apart and never inlined: WebAssembly engines move a function
// to optimised code only on a later call, so a loop body left in the one long
// call that plays the whole match would stay in unoptimised code throughout.
bool PlayFrame(Host& host, float dt, double started, Progress& bar, MatchMeter& meter, BehaviourRef& controller,
               EcsWorld*& world) {
    Engine& engine = host.engine();
    host.Frame(dt);
    world = FindGameWorld(engine, controller);
    bar.Update(engine, world);
    if (world) meter.Add(SampleMatch(engine, *world, engine.time.time - started));
    return MatchResult(engine, world) == "running";
}

// Called through this pointer: the WebAssembly linker's optimiser inlines every
// function that has a single caller, whatever the compiler was told.
bool (*volatile const playFrame)(Host&, float, double, Progress&, MatchMeter&, BehaviourRef&, EcsWorld*&) = PlayFrame;

// The match's frames until it ends or the run's frames or time are used up.
// A loop of its own, apart from the run's set-up and summary: an engine that
// optimises what runs long would otherwise spend a background thread's time
// (57 ms of it under Node) optimising the whole of PlayHeadless, which is
// never called again, while the frames' own functions wait for that thread.
void PlayMatch(Host& host, const Options& options, double deadline, double started, Progress& bar, MatchMeter& meter,
               BehaviourRef& controller, EcsWorld*& world) {
    const Engine& engine = host.engine();
    const bool byFrames = options.frames.has_value();
    while ((!byFrames || host.Frames() < *options.frames) && (byFrames || engine.time.time + 1e-9 < deadline))
        if (!playFrame(host, options.dt, started, bar, meter, controller, world)) break;
}

void (*volatile const playMatch)(Host&, const Options&, double, double, Progress&, MatchMeter&, BehaviourRef&,
                                 EcsWorld*&) = PlayMatch;

// One level of a run, as the player lived it.
struct LevelRun {
    int storedLevel = 0;  // "CurrentLevel" when the level was started
    std::string result = "running";
    int kills = 0;
    double gameSeconds = 0;
};

using json = nlohmann::ordered_json;

int PlayHeadless(const Options& options, std::ostream& out, std::ostream& progress, Host& host) {
    const auto wallStart = std::chrono::steady_clock::now();
    RecordingAnalytics analytics;
    if (const int code = host.Init({.source = "headless",
                                    .dataDir = options.dataDir,
                                    .seed = options.seed,
                                    .settingsFile = options.settingsPath,
                                    .levelOverride = options.level,
                                    .analytics = &analytics,
                                    .autoplay = options.autoplay,
                                    .drag = options.drag,
                                    .profile = options.profile,
                                    .record = true,
                                    .recordPath = options.recordPath,
                                    .recordDt = options.dt},
                                   progress))
        return code;
    Engine& engine = host.engine();
    ISettingsStore& settings = host.settings();
    const int storedBefore = host.StartLevel();

    const int levels = std::max(1, options.campaign);
    // A campaign gives each level the time a whole level may take.
    const double seconds = options.seconds.value_or(options.campaign > 0 ? 600.0
                                                    : options.autoplay   ? kAutoplaySeconds
                                                                         : 60.0);
    const bool byFrames = options.frames.has_value();
    const double total = byFrames ? static_cast<double>(*options.frames) * options.dt : seconds * levels;
    const bool tty = ProgressIsSeen();
    Progress bar(progress, total, tty);
    progress << "throng: headless, seed " << options.seed << ", level " << storedBefore << ", "
             << (options.campaign > 0 ? std::to_string(levels) + " levels, " : std::string())
             << (byFrames ? std::to_string(*options.frames) + " frames" : std::to_string(seconds) + " s") << " at dt "
             << options.dt << "\n";

    auto frameBudgetLeft = [&] { return !byFrames || host.Frames() < *options.frames; };
    auto step = [&] { host.Frame(options.dt); };
    std::vector<LevelRun> runs;
    MatchMeter meter;         // the level played last
    BehaviourRef controller;  // found once per level: a scan of the scene each frame would cost more than the frame
    for (int i = 0; i < levels && frameBudgetLeft(); ++i) {
        // The menu starts in its first frame; then the player taps its start control.
        step();
        LevelRun run;
        run.storedLevel = settings.GetInt("CurrentLevel", 0);
        if (!host.TapControl("StartLevel")) {
            progress << "throng: the menu shows no control bound to StartLevel; nothing to play\n";
            return 1;
        }
        const double started = engine.time.time;
        // One match counts the menu's frame too; a campaign gives every level the whole time.
        const double deadline = options.campaign > 0 ? started + seconds : seconds;
        EcsWorld* world = nullptr;
        controller = {};
        meter = MatchMeter{};
        playMatch(host, options, deadline, started, bar, meter, controller, world);
        run.result = MatchResult(engine, world);
        run.kills = PlayerKills(world);
        run.gameSeconds = engine.time.time - started;
        runs.push_back(run);
        if (options.campaign > 0)
            progress << (tty ? "\r\033[K" : "") << "throng: level " << run.storedLevel << ": " << run.result << ", "
                     << run.kills << " kills, " << std::fixed << std::setprecision(1) << run.gameSeconds << " s\n";
        if (i + 1 == levels || run.result == "running") break;  // out of time: the campaign stops here
        // A moment on the result screen, then its control back to the menu.
        for (int k = 0; k < 60 && frameBudgetLeft(); ++k) step();
        if (!host.TapControl("Restart")) {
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
    auto events = json::array();
    for (const auto& e : analytics.Events()) events.push_back(json::parse(ToJson(e).dump()));
    summary["analytics"] = events;
    if (options.campaign > 0) {
        auto list = json::array();
        for (const LevelRun& r : runs)
            list.push_back(
                {{"level", r.storedLevel}, {"result", r.result}, {"kills", r.kills}, {"gameSeconds", r.gameSeconds}});
        summary["levels"] = list;
    }
    if (options.profile) summary["profile"] = ProfileJson(engine.profiler);
    if (const int code = host.Shutdown(progress)) return code;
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
    Host host;
    try {
        return PlayHeadless(options, out, progress, host);
    } catch (const std::exception& e) {
        ReportException(e.what());
        throw;
    }
}

int ValidateData(const Options& options, std::ostream& out, std::ostream& err) {
    Engine engine;
    Content::GameData data;
    if (!LoadData(engine, options.dataDir, data, err)) return 2;
    out << "throng: data in " << options.dataDir << " is valid: " << data.files << " files, "
        << data.levelsRandom.size() << " levels\n";
    return 0;
}

}  // namespace App
