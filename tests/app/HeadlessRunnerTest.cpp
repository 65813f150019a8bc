#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>

#include "app/HeadlessRunner.h"
#include "game/components/Records.h"
#include "game/frame/ECSGameController.h"
#include "support/MinimalScenes.h"

namespace {

namespace fs = std::filesystem;

class HeadlessTest : public ::testing::Test {
protected:

    nlohmann::json Run(App::Options options) {
        options.headless = true;
        options.settingsPath = (dir / "settings.json").string();
        options.dataDir = THRONG_DEFAULT_DATA_DIR;
        std::ostringstream out, progress;
        EXPECT_EQ(App::RunHeadless(options, out, progress), 0) << progress.str();
        lastProgress = progress.str();
        return nlohmann::json::parse(out.str());
    }

    struct Result {
        int status;
        std::string out;
    };
    Result Exec(const std::string& args) {
        const std::string cmd = std::string(THRONG_BINARY) + " " + args + " --settings " +
                                (dir / "settings.json").string() + " 2>" + (dir / "err.txt").string();
        FILE* pipe = popen(cmd.c_str(), "r");
        std::string out;
        char buf[4096];
        while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
        int status = pclose(pipe);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }

    TestSupport::TempDir temp{"headless"};
    fs::path dir = temp.Path();
    std::string lastProgress;
};

}  // namespace

TEST_F(HeadlessTest, SummaryHasEveryFieldAndSameSeedGivesSameHash) {
    App::Options options;
    options.frames = 700;
    options.seed = 9;
    auto a = Run(options);
    auto b = Run(options);
    for (const char* key : {"seed", "level", "frames", "gameSeconds", "wallSeconds", "result", "kills", "crowds",
                            "neutrals", "stats", "stateHash"})
        EXPECT_TRUE(a.contains(key)) << key;
    for (const char* key : {"recruits", "deaths", "kills", "shots", "carriers", "pickups", "typeChanges"})
        EXPECT_TRUE(a["stats"].contains(key)) << key;
    EXPECT_EQ(a["frames"], 700);
    EXPECT_EQ(a["result"], "running");
    EXPECT_EQ(a["seed"], 9);
    EXPECT_EQ(a["stateHash"], b["stateHash"]);
    EXPECT_EQ(a["stateHash"].get<std::string>().size(), 16u);
    // Progress at least every 10 game seconds: 700 frames is 11.7 s.
    EXPECT_NE(lastProgress.find("t=10.0s"), std::string::npos) << lastProgress;
}

TEST_F(HeadlessTest, SecondsStopOnTheGameClock) {
    App::Options options;
    options.seconds = 2.0;
    options.dt = 0.25;  // counted as 0.1 s a frame
    auto s = Run(options);
    EXPECT_EQ(s["frames"], 20);
    EXPECT_NEAR(s["gameSeconds"].get<double>(), 2.0, 1e-5);
}

TEST_F(HeadlessTest, CommandLineStatusAndReport) {
    struct Case {
        const char* args;
        int status;
    };
    const Case cases[] = {
        {"--help", 0},
        {"--headless --frames 3", 0},
        {"--headless --bogus", 2},
        {"--headless --frames 3 --seconds 1", 2},
        {"--headless --frames -1", 2},
        {"--headless --dt 0", 2},
        {"--headless --seed banana", 2},
        {"--headless --data /nonexistent/throng-data", 2},
        {"--headless --frames 3 --drag '1:x'", 2},
        {"--headless --frames 3 --drag '2:10,10;1:20,20'", 2},
        {"--headless --frames 3 --drag-file /nonexistent/drag.txt", 2},
        {"--headless --frames 3 --drag '0:10,10;0.02:50,10;0.04:up'", 0},
        {"--headless --frames 3 --report /proc/no-such-dir/report.json", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(Exec(c.args).status, c.status);
    }
    const fs::path report = dir / "report.json";
    Result r = Exec("--headless --frames 30 --seed 4 --report " + report.string());
    ASSERT_EQ(r.status, 0);
    std::ifstream in(report);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, r.out);
    EXPECT_EQ(nlohmann::json::parse(written)["seed"], 4);
}

TEST(MatchResult, IsTheResultScreenThatIsUpLoseOverWin) {
    Platform::Engine engine;
    TestScenes::RegisterStarterScenes(engine);
    engine.LoadSceneNow(TestScenes::kMenuScene);
    TestScenes::StartLevel(engine);
    engine.Frame(1.0f / 60);
    engine.Frame(1.0f / 60);
    EXPECT_EQ(App::MatchResult(engine), "running");
    Platform::EcsWorld* world = nullptr;
    for (auto ref : engine.scene.Objects())
        if (auto* c = engine.GetBehaviour<Ecs::ECSGameController>(ref)) world = c->world.get();
    ASSERT_NE(world, nullptr);
    world->Get<Ecs::WinEvent>(world->NewEntity());
    EXPECT_EQ(App::MatchResult(engine), "running");  // raised, not yet handled
    engine.Frame(1.0f / 60);
    EXPECT_EQ(App::MatchResult(engine), "win");
    world->Get<Ecs::LoseEvent>(world->NewEntity());
    engine.Frame(1.0f / 60);
    EXPECT_EQ(App::MatchResult(engine), "lose");
}

TEST_F(HeadlessTest, ACampaignPlaysLevelAfterLevelThroughTheMenuAndKeepsTheScore) {
    // Left alone the player's crowd is overrun: each level ends in a loss, the
    // same level is offered again, and the kills earned so far stay paid.
    App::Options options;
    options.campaign = 2;
    options.seconds = 600;
    options.seed = 2;
    options.level = 0;
    auto s = Run(options);
    ASSERT_EQ(s["levels"].size(), 2u) << s.dump();
    int kills = 0;
    for (const auto& level : s["levels"]) {
        EXPECT_EQ(level["result"], "lose");
        EXPECT_EQ(level["level"], 0);
        EXPECT_GT(level["gameSeconds"].get<double>(), 1.0);
        kills += level["kills"].get<int>();
    }
    EXPECT_EQ(s["storedLevelBefore"], 0);
    EXPECT_EQ(s["storedLevelAfter"], 0);
    EXPECT_EQ(s["coins"], kills);
    std::vector<std::string> events;
    for (const auto& e : s["analytics"]) events.push_back(e["event"]);
    EXPECT_EQ(events, (std::vector<std::string>{"game_started", "game_finished", "game_started", "game_finished"}));
    EXPECT_NE(lastProgress.find("level 0: lose"), std::string::npos) << lastProgress;
}

TEST_F(HeadlessTest, ALevelChosenOnTheCommandLineLeavesTheStoredProgressAlone) {
    // A player stored at level 7 with 40 coins wins level 0 (the bot wins it with this seed).
    const fs::path file = dir / "settings.json";
    std::ofstream(file) << R"({"CurrentLevel": 7, "Coins": 40, "NickName": "Ana"})";
    App::Options options;
    options.autoplay = true;
    options.seed = 3;
    options.level = 0;
    auto s = Run(options);
    ASSERT_EQ(s["result"], "win") << s.dump();
    // The run played from level 0 and went on to 1 ...
    EXPECT_EQ(s["level"], 0);
    EXPECT_EQ(s["storedLevelBefore"], 0);
    EXPECT_EQ(s["storedLevelAfter"], 1);
    EXPECT_EQ(s["analytics"][0]["level"], "0") << s["analytics"].dump();
    // ... while the file keeps the player's own level; the coins earned are still paid.
    const auto stored = nlohmann::json::parse(std::ifstream(file));
    EXPECT_EQ(stored["CurrentLevel"], 7) << stored.dump();
    EXPECT_EQ(stored["Coins"], 40 + s["kills"].get<int>());
    EXPECT_EQ(s["coins"], stored["Coins"]);
    EXPECT_EQ(stored["NickName"], "Ana");
}

TEST_F(HeadlessTest, MatchFiguresAreReportedAndAStillCrowdLeavesTheViewStill) {
    // Left alone the crowd stands where it started: the rig keeps exactly over it and the
    // view only tilts as the rig rises with the crowd. With the bot playing the figures stay sane.
    App::Options still;
    still.seconds = 25;
    still.seed = 5;
    still.level = 1;
    auto s = Run(still);
    ASSERT_TRUE(s.contains("camera")) << s.dump();
    const auto& c = s["camera"];
    EXPECT_GT(c["frames"].get<int>(), 60 * 20);
    EXPECT_NEAR(c["yawRange"].get<double>(), 0, 1e-3);
    EXPECT_EQ(c["lagMax"].get<double>(), 0);
    EXPECT_GT(c["pitchRange"].get<double>(), 0);
    EXPECT_LT(c["pitchMax"].get<double>(), 0);  // looking down
    EXPECT_LT(c["maxTurnPerSecond"].get<double>(), 5);
    EXPECT_GE(s["unitsAt20s"].get<int>(), 0);
    EXPECT_GE(s["longestQuietTwo"].get<double>(), 0);

    App::Options played;
    played.autoplay = true;
    played.seconds = 40;
    played.seed = 2;
    played.level = 1;
    auto a = Run(played);
    const auto& p = a["camera"];
    for (const char* key : {"yawRange", "pitchRange", "maxTurnPerSecond", "lagMedian", "lagP95", "lagMax"}) {
        EXPECT_GE(p[key].get<double>(), 0) << key;
        EXPECT_LT(p[key].get<double>(), 90) << key;
    }
    EXPECT_LE(p["lagMedian"].get<double>(), p["lagP95"].get<double>());
    EXPECT_LE(p["lagP95"].get<double>(), p["lagMax"].get<double>());
    // The bot recruits in its first 20 s.
    EXPECT_GT(a["unitsAt20s"].get<int>(), 3);
}

// A settings path that is not a file stops the run before anything is moved or
// written there.
TEST_F(HeadlessTest, ASettingsPathThatIsNotAFileIsRefused) {
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
        const char* what;
    };
    const Case cases[] = {
        {"directory", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "is a directory"},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "is a FIFO"},
        {"device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, "is a device"},
    };
    const fs::path settings = dir / "settings.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(settings);
        const Result result = Exec("--headless --frames 1");
        EXPECT_EQ(result.status, 2);
        std::ifstream err(dir / "err.txt");
        const std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        EXPECT_EQ(message, "throng: settings file " + settings.string() + " " + c.what +
                               ", not a file settings can be kept in\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "the path and err.txt";
        fs::remove_all(settings);
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// One short scripted match with its stateHash written down: a change to the
// simulation, to what the hash covers or to how it is computed shows here
// first. Change kPinnedHash only on purpose (authored data or game rules that
// were meant to change), and say so in the commit. The browser test
// (tests/web/game.test.mjs) plays the same match in the page's fixed-step mode
// and checks the same value.
TEST_F(HeadlessTest, PinnedScriptedMatchKeepsItsStateHash) {
    constexpr const char* kPinnedHash = "be96d1540fd3246f";
    const Result r = Exec("--headless --level 0 --seed 1 --frames 600 --drag '1:540,900;1.5:540,1200;4:800,1200;8:up'");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto summary = nlohmann::json::parse(r.out);
    EXPECT_EQ(summary["frames"], 600);
    EXPECT_EQ(summary["stateHash"], kPinnedHash);
}

TEST_F(HeadlessTest, ProfileAddsItsBlockAndLeavesTheMatchAlone) {
    App::Options options;
    options.frames = 400;
    options.seed = 4;
    options.autoplay = true;
    const auto plain = Run(options);
    options.profile = true;
    const auto profiled = Run(options);
    EXPECT_FALSE(plain.contains("profile"));
    ASSERT_TRUE(profiled.contains("profile"));
    EXPECT_EQ(plain["stateHash"], profiled["stateHash"]);

    const auto& profile = profiled["profile"];
    EXPECT_EQ(profile["frames"], 400);
    EXPECT_GT(profile["frameMeanUs"].get<double>(), 0.0);
    for (const char* step :
         {"clocks", "starts", "fixedSteps", "updates", "delayed", "destruction", "sceneLoad", "render"})
        EXPECT_TRUE(profile["steps"].contains(step)) << step;
    // Every system of the game's pipeline, first to last, timed in the game scene.
    ASSERT_GE(profile["systems"].size(), 33u);
    EXPECT_TRUE(profile["systems"].contains("Ecs::CheckClosePlayersSystem"));
    double share = 0;
    for (const auto& [name, zone] : profile["steps"].items()) share += zone["share"].get<double>();
    EXPECT_NEAR(share, 1.0, 0.05);
}
