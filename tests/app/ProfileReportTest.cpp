/*
 * Plays short bot matches and checks the frame profiler together with the two reports made from
 * it, a JSON block and the rows of an overlay. The tests build their games from the same level and
 * seed, and switch the profiler on either directly or through the overlay's toggle before the
 * first frame, so that its frame count can match the engine's. Timings change from run to run, so
 * they are only held against bounds or against each other; frame counts, key order and state
 * hashes must match exactly.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/HeadlessRunner.h"
#include "app/ProfileReport.h"
#include "game/frame/ECSGameController.h"
#include "support/BotGame.h"

using TestSupport::BotGame;
using namespace Platform;

namespace {

constexpr int kLevel = 3;
constexpr std::uint64_t kSeed = 1;
constexpr float kSeconds = 4;

// Objects marked as templates are passed over, so the result belongs to a placed object. Null when
// there is none, which is why the caller asserts before it reads systems.
Ecs::ECSGameController* Controller(Engine& engine) {
    for (ObjectRef ref : engine.scene.Objects())
        if (!engine.scene.Get(ref).isTemplate)
            if (auto* c = engine.GetBehaviour<Ecs::ECSGameController>(ref)) return c;
    return nullptr;
}

// An ordered_json keeps the order of insertion, so comparing these lists checks the order of the
// keys as well as their names.
std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

}  // namespace

// A match with the profiler on is the same match: the clock it reads never reaches the simulation.
TEST(ProfileReport, ProfilingLeavesTheMatchAsItIs) {
    BotGame plain(kLevel, kSeed);
    plain.Play(kSeconds);
    BotGame timed(kLevel, kSeed);
    timed.engine.profiler.Enable(true);
    timed.Play(kSeconds);
    EXPECT_EQ(plain.engine.time.frameCount, timed.engine.time.frameCount);
    // Keeps the hash comparison from passing on two matches that hardly ran.
    EXPECT_GT(timed.engine.time.frameCount, 200u);
    EXPECT_EQ(App::StateHash(plain.engine), App::StateHash(timed.engine));
    EXPECT_EQ(plain.engine.profiler.Frames(), 0u);
    EXPECT_EQ(timed.engine.profiler.Frames(), timed.engine.time.frameCount);
}

TEST(ProfileReport, TheBlockListsEveryStepAndEverySystemInTheOrderTheyRun) {
    BotGame game(kLevel, kSeed);
    game.engine.profiler.Enable(true);
    game.Play(1);
    Ecs::ECSGameController* controller = Controller(game.engine);
    ASSERT_TRUE(controller && controller->systems);
    const EcsSystems& systems = *controller->systems;

    const nlohmann::ordered_json block = App::ProfileJson(game.engine.profiler);
    EXPECT_EQ(Keys(block), (std::vector<std::string>{"frames", "frameMeanUs", "frameMaxUs", "steps", "systems"}));
    EXPECT_EQ(block["frames"], game.engine.time.frameCount);
    EXPECT_GT(block["frameMeanUs"].get<double>(), 0);
    EXPECT_GE(block["frameMaxUs"].get<double>(), block["frameMeanUs"].get<double>());
    EXPECT_EQ(Keys(block["steps"]), (std::vector<std::string>{"clocks", "starts", "fixedSteps", "updates", "delayed",
                                                              "destruction", "sceneLoad", "render"}));
    // The expected names come from the running pipeline itself, so renaming or moving a system
    // needs no edit here. Adding or removing one changes the count of 34 below.
    std::vector<std::string> pipeline;
    for (std::size_t i = 0; i < systems.Count(); ++i) pipeline.push_back(systems.NameAt(i));
    EXPECT_EQ(pipeline.size(), 34u);  // the conversion and the game's 33 systems
    EXPECT_EQ(Keys(block["systems"]), pipeline);

    for (const char* group : {"steps", "systems"})
        for (const auto& [name, zone] : block[group].items()) {
            SCOPED_TRACE(name);
            EXPECT_EQ(Keys(zone), (std::vector<std::string>{"meanUs", "maxUs", "share"}));
            EXPECT_GE(zone["maxUs"].get<double>(), zone["meanUs"].get<double>());
            EXPECT_GE(zone["share"].get<double>(), 0);
            EXPECT_LE(zone["share"].get<double>(), 1);
        }
    // Figures as short as they read: two decimals of microseconds, four of a share.
    EXPECT_FALSE(std::regex_search(block.dump(), std::regex(R"(\.\d{5,})"))) << block.dump();
    // One system's share must stay below that of the whole updates step.
    EXPECT_GT(block["steps"]["updates"]["share"].get<double>(),
              block["systems"]["Ecs::UnitColumnSystem"]["share"].get<double>());
}

TEST(ProfileReport, OverlayRowsTellTheFrameTheDrawingAndTheCostliestSystemsFirst) {
    BotGame game(kLevel, kSeed);
    App::ProfileOverlay overlay;
    overlay.Toggle(game.engine);
    EXPECT_TRUE(game.engine.profiler.On());
    // Made-up figures that must reach rows 1 and 2 unchanged apart from the thousands separator.
    const Gl::RenderStats stats{.drawCalls = 41, .triangles = 123456};
    // The rows are checked before each Update, so on the last pass they are still empty and only
    // the final Update may fill them.
    for (std::uint64_t i = 0; i < App::ProfileOverlay::kRefreshFrames; ++i) {
        game.engine.Frame(1.0f / 60);
        EXPECT_TRUE(overlay.Rows().empty());  // nothing until a refresh's worth of frames has been timed
        overlay.Update(game.engine, stats);
    }
    const auto& rows = overlay.Rows();
    // Rows 0 to 4 are read below: three figures, a heading and the first system. The upper bound
    // of 4 + 6 leaves room for six systems at most.
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[0].label, "engine frame");
    EXPECT_EQ(rows[1].value, "41");
    EXPECT_EQ(rows[2].value, "123,456");
    EXPECT_TRUE(rows[3].heading);
    EXPECT_LE(rows.size(), 4u + 6u);
    EXPECT_EQ(rows[4].label.find("::"), std::string::npos);  // short names: "UnitColumnSystem"
    EXPECT_EQ(game.engine.profiler.Frames(), 0u);            // the next rows tell of the frames from here

    // The second toggle must both stop the profiler and drop the rows already built.
    overlay.Toggle(game.engine);
    EXPECT_FALSE(game.engine.profiler.On());
    EXPECT_TRUE(overlay.Rows().empty());
}
