#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Host.h"
#include "app/HeadlessRunner.h"
#include "app/MatchState.h"
#include "app/ScreenFacts.h"
#include "content/SoundData.h"
#include "platform/ui/CanvasItems.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Platform::Vec2;

constexpr float kDt = 1.0f / 60.0f;
// The match PinnedScriptedMatchKeepsItsStateHash plays.
constexpr const char* kPinnedDrag = "1:540,900;1.5:540,1200;4:800,1200;8:up";

// A finger the test puts down and lifts, as a window's mouse or a page's touch would report it.
class TestFinger : public Platform::IPointerSource {
public:
    Platform::PointerState Sample(double) override {
        Platform::PointerState s = state;
        state.downThisFrame = false;
        return s;
    }
    void Press(Vec2 at) { state = {true, true, at}; }
    void Lift() { state.held = false; }
    Platform::PointerState state;
};

// Where a player touches for the first control on screen bound to `operation`.
std::optional<Vec2> ControlAt(Platform::Engine& engine, const std::string& operation) {
    const nlohmann::ordered_json targets = App::TapTargets(engine);
    for (const auto& control : targets["controls"])
        if (control["operation"] == operation) return Vec2(control["x"].get<float>(), control["y"].get<float>());
    return std::nullopt;
}

bool Shows(Platform::Engine& engine, const std::string& operation) { return ControlAt(engine, operation).has_value(); }

class HostTest : public ::testing::Test {
protected:
    App::HostOptions Base() {
        App::HostOptions options;
        options.dataDir = THRONG_DEFAULT_DATA_DIR;
        options.settings = &settings;
        options.log = &log;
        return options;
    }

    // What `throng --headless --frames N` prints, run by the headless adapter.
    nlohmann::json Headless(App::Options options) {
        options.headless = true;
        options.settingsPath = (temp.Path() / "settings.json").string();
        options.dataDir = THRONG_DEFAULT_DATA_DIR;
        std::ostringstream out, progress;
        EXPECT_EQ(App::RunHeadless(options, out, progress), 0) << progress.str();
        return nlohmann::json::parse(out.str());
    }

    TestSupport::TempDir temp{"host"};
    Platform::MemorySettingsStore settings;
    Platform::RecordingLog log;
    std::ostringstream err;
};

}  // namespace

// The headless adapter and the host driven directly as it drives it (fixed
// frame times; one menu frame, the start control, the match) reach one state.
TEST_F(HostTest, DrivenAsTheHeadlessRunnerDrivesItTheHostReachesItsStateHash) {
    struct Case {
        const char* name;
        bool autoplay;
        const char* drag;
        std::uint64_t seed;
        std::int64_t frames;
    } cases[] = {
        {"the autoplay bot", true, "", 1, 600},
        {"a scripted pointer", false, kPinnedDrag, 1, 600},
        {"nobody steering", false, "", 4, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App::Options options;
        options.autoplay = c.autoplay;
        options.drag = c.drag;
        options.seed = c.seed;
        options.frames = c.frames;
        options.level = 0;
        const nlohmann::json summary = Headless(options);

        App::HostOptions hostOptions = Base();
        hostOptions.seed = c.seed;
        hostOptions.autoplay = c.autoplay;
        hostOptions.drag = c.drag;
        App::Host host;
        ASSERT_EQ(host.Init(hostOptions, err), 0) << err.str();
        ASSERT_TRUE(host.Frame(kDt));
        ASSERT_TRUE(host.TapControl("StartLevel"));
        while (host.Frames() < c.frames) host.Frame(kDt);
        EXPECT_EQ(host.engine().time.frameCount, static_cast<std::uint64_t>(c.frames));
        const nlohmann::json direct = nlohmann::json::parse(App::Summarise(host.engine(), c.seed, 0, 0).dump());
        EXPECT_EQ(direct["stateHash"], summary["stateHash"]);
        EXPECT_EQ(direct["crowds"], summary["crowds"]);
    }
}

// A picture: the screen fitted to the picture's size, the scene entered
// through the menu, frames up to a moment.
TEST_F(HostTest, APictureSurfaceFitsTheScreenAndEntersTheGameThroughTheMenu) {
    App::HostOptions options = Base();
    options.framebuffer = Vec2(390, 844);
    options.autoplay = true;
    App::Host host;
    ASSERT_EQ(host.Init(options, err), 0) << err.str();
    Platform::Engine& engine = host.engine();
    const Platform::ScreenFit fit = Platform::FitScreen(Vec2(390, 844), engine.canvasReference);
    EXPECT_EQ(engine.screen.x, fit.screen.x);
    EXPECT_EQ(engine.screen.y, fit.screen.y);
    EXPECT_NE(engine.screen.y, engine.canvasReference.y) << "a phone's shape is not the reference screen's";

    ASSERT_TRUE(host.EnterScene("game", err)) << err.str();
    while (engine.time.time + 1e-9 < 5.0) host.Frame(kDt);
    EXPECT_EQ(host.Frames(), 300);
    EXPECT_EQ(App::MatchResult(engine), "running");
    EXPECT_FALSE(Shows(engine, "StartLevel")) << "the level is on, not the menu";

    // Every screen but the menu is a control away; a scene with none is refused.
    for (const char* scene : {"menu", "shop", "settings"}) {
        App::Host other;
        ASSERT_EQ(other.Init(Base(), err), 0);
        EXPECT_TRUE(other.EnterScene(scene, err)) << scene << err.str();
    }
}

// A window or a page: frame times from a clock, a tap of the player's
// pointer, and no frames while nobody can see the game.
TEST_F(HostTest, AWindowsClockTapAndSuspensionGoThroughTheHost) {
    double now = 100;
    TestFinger finger;
    App::HostOptions options = Base();
    options.source = "desktop";
    options.pointer = &finger;
    options.tapsFromPointer = true;
    options.clock = [&] { return now; };
    options.record = true;
    const fs::path file = temp.Path() / "window.jsonl";
    options.recordPath = file.string();
    App::Host host;
    ASSERT_EQ(host.Init(options, err), 0) << err.str();
    Platform::Engine& engine = host.engine();

    // Variable frame times: the first counts 1/60 s, then the clock's gaps.
    double expected = 0;
    for (double gap : {0.0, 0.010, 0.025, 0.040}) {
        now += gap;
        ASSERT_TRUE(host.Tick());
        expected += gap == 0 ? kDt : gap;
    }
    EXPECT_NEAR(engine.time.time, expected, 1e-5);

    // A tap on the settings control: pressed in one frame, lifted in the next.
    const std::optional<Vec2> at = ControlAt(engine, "OpenSettings");
    ASSERT_TRUE(at);
    finger.Press(*at);
    now += kDt;
    host.Tick();
    EXPECT_TRUE(Shows(engine, "StartLevel")) << "held, not yet a tap";
    finger.Lift();
    now += kDt;
    host.Tick();
    EXPECT_FALSE(Shows(engine, "StartLevel"));
    EXPECT_TRUE(Shows(engine, "ChangeVibration")) << "the settings screen";

    // Minimised for half a minute: no frames, and the game's clock stands.
    const std::uint64_t frames = engine.time.frameCount;
    const double before = engine.time.time;
    host.SetVisible(false);
    for (int i = 0; i < 30; ++i) {
        now += 1;
        EXPECT_FALSE(host.Tick());
        EXPECT_FALSE(host.Frame(kDt));
    }
    EXPECT_EQ(engine.time.frameCount, frames);
    EXPECT_EQ(engine.time.time, before);
    // Back: the first frame counts the gap as any long frame, at most 0.1 s, at the time scale of 1.
    host.SetVisible(true);
    now += kDt;
    ASSERT_TRUE(host.Tick());
    EXPECT_EQ(engine.time.frameCount, frames + 1);
    EXPECT_FLOAT_EQ(static_cast<float>(engine.time.time - before), engine.time.maximumDeltaTime);
    EXPECT_EQ(engine.time.timeScale, 1.0f);
    now += kDt;
    host.Tick();
    EXPECT_NEAR(engine.time.time - before, engine.time.maximumDeltaTime + kDt, 1e-5);

    // The recording holds the tap, and plays back to where the host stands.
    ASSERT_EQ(host.Shutdown(err), 0) << err.str();
    EXPECT_NE(host.recorder().Text().find("[\"tap\","), std::string::npos) << host.recorder().Text();
    App::Options replay;
    replay.replayPath = file.string();
    replay.dataDir = THRONG_DEFAULT_DATA_DIR;
    std::ostringstream out, replayErr;
    EXPECT_EQ(App::RunReplay(replay, out, replayErr), 0) << replayErr.str();
}

// A browser: the finger taps while the bot steers.
TEST_F(HostTest, WhileTheBotSteersThePlayersPointerStillTaps) {
    TestFinger finger;
    App::HostOptions options = Base();
    options.pointer = &finger;
    options.autoplay = true;
    options.tapsFromPointer = true;
    App::Host host;
    ASSERT_EQ(host.Init(options, err), 0) << err.str();
    host.Frame(kDt);
    const std::optional<Vec2> at = ControlAt(host.engine(), "OpenShop");
    ASSERT_TRUE(at);
    finger.Press(*at);
    finger.Lift();  // pressed and lifted within one sample
    host.Frame(kDt);
    EXPECT_TRUE(Shows(host.engine(), "SelectUnit")) << "the shop";
}

TEST_F(HostTest, WhatCannotStartIsRefusedWithExitTwoAndItsReason) {
    const fs::path data = temp.Path() / "data";
    fs::copy(THRONG_DEFAULT_DATA_DIR, data, fs::copy_options::recursive);
    std::ofstream(data / "levels" / "level_00.json") << "{";
    fs::create_directories(temp.Path() / "folder");
    struct Case {
        const char* name;
        std::function<void(App::HostOptions&)> change;
        const char* said;
    } cases[] = {
        {"bad authored data", [&](App::HostOptions& o) { o.dataDir = data.string(); },
         "in the authored data; nothing was started"},
        {"a pointer script that does not read", [](App::HostOptions& o) { o.drag = "1:nowhere"; }, "throng: --drag: "},
        {"a settings file that is a folder",
         [&](App::HostOptions& o) {
             o.settings = nullptr;
             o.settingsFile = (temp.Path() / "folder").string();
         },
         "not a file settings can be kept in"},
        {"a check of the adapter's",
         [](App::HostOptions& o) {
             o.check = [](Platform::TextOut e) {
                 e << "throng: no font\n";
                 return false;
             };
         },
         "throng: no font"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App::HostOptions options = Base();
        c.change(options);
        std::ostringstream said;
        App::Host host;
        EXPECT_EQ(host.Init(options, said), 2);
        EXPECT_NE(said.str().find(c.said), std::string::npos) << said.str();
        EXPECT_EQ(host.Shutdown(said), 0) << "nothing to write";
    }
}

// Sound: a window makes every sound as it starts, a page at the first tap; a
// headless run makes none. A machine with no device plays on, and says so once.
TEST_F(HostTest, SoundIsMadeAtStartOrAtTheFirstGestureAndWithoutADeviceTheGamePlaysOn) {
    struct Case {
        const char* name;
        bool sound;
        bool atGesture;
    } cases[] = {
        {"headless: no sound", false, false},
        {"a window: made at start", true, false},
        {"a page: made at the first tap", true, true},
    };
    const auto madeAll = [](const Platform::Mixer& mixer) {
        for (const auto* names : {&Content::SoundNames(), &Content::MusicNames()})
            for (const std::string& name : *names)
                if (mixer.FindSound(name) < 0) return false;
        return true;
    };
    const auto saidNoSound = [&] {
        return std::count_if(log.Lines().begin(), log.Lines().end(),
                             [](const std::string& line) { return line.find("no sound") != std::string::npos; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        App::HostOptions options = Base();
        options.sound = c.sound;
        options.soundAtGesture = c.atGesture;
        options.audioDevice = "no such device";
        App::Host host;
        ASSERT_EQ(host.Init(options, err), 0) << err.str();
        EXPECT_EQ(madeAll(host.mixer()), c.sound && !c.atGesture);
        EXPECT_EQ(saidNoSound(), c.sound && !c.atGesture ? 1 : 0);
        host.StartSound();  // the first tap
        host.StartSound();  // and the next
        EXPECT_EQ(madeAll(host.mixer()), c.sound);
        EXPECT_EQ(saidNoSound(), c.sound ? 1 : 0) << "once";
        EXPECT_EQ(host.audioDevice(), nullptr);

        // What the game plays reaches the mixer when there is sound, and the game goes on.
        const int started = host.mixer().stats().started;
        host.engine().audio().Play("menuTap", {.priority = Platform::SoundPriority::Interface});
        EXPECT_EQ(host.mixer().stats().started, started + (c.sound ? 1 : 0));
        for (int i = 0; i < 3; ++i) {
            host.PumpSound();
            EXPECT_TRUE(host.Frame(kDt));
        }
    }
}

// The window out of focus, the window minimised, the page hidden: the master
// bus is muted until the player is back.
TEST_F(HostTest, SoundIsMutedWhileTheWindowHasNoFocusOrNobodySeesTheGame) {
    App::Host host;
    ASSERT_EQ(host.Init(Base(), err), 0) << err.str();
    auto* heard = dynamic_cast<Platform::RecordingAudio*>(&host.engine().audio());
    ASSERT_NE(heard, nullptr);
    struct Step {
        const char* name;
        std::function<void()> act;
        bool muted;
    } steps[] = {
        {"started", [] {}, false},
        {"another window focused", [&] { host.SetFocused(false); }, true},
        {"focused again", [&] { host.SetFocused(true); }, false},
        {"the page hidden", [&] { host.SetVisible(false); }, true},
        {"unfocused while hidden", [&] { host.SetFocused(false); }, true},
        {"shown, still unfocused", [&] { host.SetVisible(true); }, true},
        {"focused", [&] { host.SetFocused(true); }, false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(heard->Muted(Platform::AudioBus::Master), step.muted) << step.name;
        EXPECT_FALSE(heard->Muted(Platform::AudioBus::Music)) << step.name << ": the player's own setting";
    }
}

// F5 in a window: a bad edit is refused with its file and the game goes on
// exactly as it was; a good one rebuilds everything and the scene that showed
// starts again with the new data.
TEST_F(HostTest, ReloadingTheDataRefusesABadEditAndRestartsTheSceneWithAGoodOne) {
    const fs::path data = temp.Path() / "data";
    fs::copy(THRONG_DEFAULT_DATA_DIR, data, fs::copy_options::recursive);
    App::HostOptions options = Base();
    options.dataDir = data.string();
    Platform::MemorySettingsStore twinSettings;
    App::HostOptions twinOptions = options;
    twinOptions.settings = &twinSettings;
    App::Host host, twin;  // the twin never reloads
    for (App::Host* h : {&host, &twin}) {
        ASSERT_EQ(h->Init(h == &host ? options : twinOptions, err), 0) << err.str();
        ASSERT_TRUE(h->EnterScene("game", err)) << err.str();
    }
    const auto play = [&](int frames) {
        for (int i = 0; i < frames; ++i)
            for (App::Host* h : {&host, &twin}) h->Frame(kDt);
    };
    play(60);

    const fs::path level = data / "levels" / "level_00.json";
    const std::string authored = [&] {
        std::ifstream in(level);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::ofstream(level) << "{";
    std::vector<std::string> errors;
    EXPECT_FALSE(host.ReloadData(errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("level_00.json"), std::string::npos) << errors.front();
    play(60);
    EXPECT_EQ(App::StateHash(host.engine()), App::StateHash(twin.engine())) << "a refused reload changes nothing";

    // The good edit: the level as authored, and the first rival renamed.
    std::ofstream(level) << authored;
    const fs::path scene = data / "scenes" / "game.json";
    std::string game = [&] {
        std::ifstream in(scene);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    game.replace(game.find("\"Brutus\""), 8, "\"Bertha\"");
    std::ofstream(scene) << game;
    const std::vector<Platform::ObjectRef> before = host.engine().scene.Roots();
    EXPECT_TRUE(host.ReloadData(errors));
    EXPECT_TRUE(errors.empty()) << errors.front();
    for (int i = 0; i < 30; ++i) host.Frame(kDt);
    EXPECT_EQ(host.engine().ActiveScene(), Content::kGameScene);
    const nlohmann::ordered_json summary = App::Summarise(host.engine(), 1, 0, 0);
    const auto named = [&](const char* name) {
        return std::any_of(summary["crowds"].begin(), summary["crowds"].end(),
                           [&](const auto& crowd) { return crowd["name"] == name; });
    };
    EXPECT_TRUE(named("Bertha")) << summary["crowds"].dump();
    EXPECT_FALSE(named("Brutus"));
    EXPECT_TRUE(std::none_of(before.begin(), before.end(), [&](Platform::ObjectRef ref) {
        return host.engine().scene.Exists(ref);
    })) << "the scene was built again";
}

// A page starts the host in steps, a part of the data a step, between its
// frames: it reaches what Init reaches, and refuses bad data with the same
// errors, in the same order, as the data read in one go.
TEST_F(HostTest, StartedInStepsTheHostBuildsWhatInitBuildsAndRefusesTheSameErrors) {
    const fs::path broken = temp.Path() / "broken";
    fs::copy(THRONG_DEFAULT_DATA_DIR, broken, fs::copy_options::recursive);
    // Errors in three files read in different steps, and what follows from them.
    std::ofstream(broken / "levels" / "level_03.json") << "{";
    std::ofstream(broken / "templates" / "ui.json") << R"({"templates": [], "colour": 1})";
    std::ofstream(broken / "sounds.json") << "[]";
    for (const fs::path& dir : {fs::path(THRONG_DEFAULT_DATA_DIR), broken}) {
        SCOPED_TRACE(dir.string());
        App::HostOptions options = Base();
        options.dataDir = dir.string();
        Platform::MemorySettingsStore twinSettings;
        App::HostOptions twinOptions = options;
        twinOptions.settings = &twinSettings;
        App::Host stepped, twin;
        std::ostringstream steppedSaid, twinSaid;
        const int code = twin.Init(twinOptions, twinSaid);

        ASSERT_EQ(stepped.BeginInit(options, steppedSaid), 0);
        std::optional<int> done;
        int steps = 0;
        for (; !done && steps < 10000; ++steps) {
            const float progress = stepped.InitProgress();
            EXPECT_TRUE(progress >= 0 && progress <= 1) << progress;
            done = stepped.ContinueInit(steppedSaid);
        }
        ASSERT_TRUE(done);
        EXPECT_EQ(*done, code);
        EXPECT_EQ(steppedSaid.str(), twinSaid.str());
        if (code != 0) {
            EXPECT_NE(twinSaid.str().find("level_03.json"), std::string::npos) << twinSaid.str();
            EXPECT_NE(twinSaid.str().find("ui.json: /colour: unknown key"), std::string::npos) << twinSaid.str();
            // The data read in one go, as a reload reads it, says the same.
            Platform::Engine engine;
            Content::GameData data;
            std::ostringstream oneGo;
            EXPECT_FALSE(App::LoadData(engine, dir.string(), data, oneGo));
            EXPECT_EQ(oneGo.str(), twinSaid.str());
            continue;
        }
        EXPECT_EQ(stepped.InitProgress(), 1.0f);
        EXPECT_GT(steps, static_cast<int>(stepped.data().files)) << "a file a step at most";
        for (App::Host* h : {&stepped, &twin}) ASSERT_TRUE(h->EnterScene("game", err)) << err.str();
        for (int i = 0; i < 120; ++i)
            for (App::Host* h : {&stepped, &twin}) h->Frame(kDt);
        EXPECT_EQ(App::StateHash(stepped.engine()), App::StateHash(twin.engine()));
    }
}
