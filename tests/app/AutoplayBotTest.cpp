/*
 * Runs the autoplay bot as an engine's pointer and judges it by what follows: where the crowd
 * goes, which pointer samples appear, and whether equal seeds give equal results. BotArena is a
 * small world filled by hand in which nothing but the player's steering runs, so the crowd's path
 * comes from the bot's pointer alone. The tests on BotGame and App::RunHeadless play a real match
 * instead, and two more cover the command line and the progress line.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/AutoplayBot.h"
#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "content/GameData.h"
#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"
#include "game/frame/ECSGameController.h"
#include "content/GameBehaviours.h"
#include "game/systems/movement/PlayerControllerSystem.h"
#include "support/BotGame.h"
#include "support/TempDir.h"

using namespace Platform;

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kBounds = 6;  // the player's crowd turns back at 7.8 from the middle

// An arena made straight from records: the game controller's world filled by
// hand (its own pipeline never starts), with only the player's steering run on
// it, and the bot as the engine's pointer. Pointer in, crowd position out.
class BotArena {
public:
    // One seed feeds both the bot and the engine, so a test that changes it changes both.
    explicit BotArena(std::uint64_t seed = 1) : bot(seed), engine(EngineServices{.pointer = &bot}, seed) {
        bot.Watch(engine);
        auto& controller = engine.AddBehaviour<Ecs::ECSGameController>(engine.CreateObject({.name = "GameController"}));
        controller.enabled = false;
        controller.world = std::make_unique<EcsWorld>();
        world = controller.world.get();
        systems = std::make_unique<EcsSystems>(*world, &engine);
        systems->Add<Ecs::PlayerControllerSystem>();
        systems->Init();
        // Engine.Frame reaches the systems through this behaviour's Update. Without it the pointer
        // would be sampled but no crowd would move.
        engine.AddBehaviour<Pipeline>(engine.CreateObject({.name = "Pipeline"})).systems = systems.get();
    }

    ObjectRef AddPlayer(Vec3 at, int units = 5) { return AddCrowd(at, units, true); }
    ObjectRef AddRival(Vec3 at, int units) { return AddCrowd(at, units, false); }
    void AddNeutral(Vec3 at) { AddWalker(at, false); }
    void AddCarrier(Vec3 at) { AddWalker(at, true); }
    void AddPickup(const std::string& tag, Vec3 at) {
        engine.CreateObject({.name = tag, .localPosition = at, .tag = tag});
    }

    void Play(float seconds) {
        // Runs whole frames until the time is used up, so Play(0.25f) is about 15 frames; the
        // float sum may add one.
        for (float t = 0; t < seconds; t += kFrame) engine.Frame(kFrame);
    }
    Vec3 Position(ObjectRef object) const { return engine.scene.WorldPosition(object); }

    // The order of these members matters. The engine takes the bot's address when it is built, so
    // the bot comes first; systems comes last, so it is destroyed before the engine whose
    // controller owns its world.
    App::AutoplayBot bot;
    Engine engine;
    EcsWorld* world = nullptr;
    std::unique_ptr<EcsSystems> systems;

private:
    class Pipeline : public BehaviourOf<Pipeline> {
    public:
        EcsSystems* systems = nullptr;
        void Update() override { systems->Run(); }
    };

    // Sword crowds: two damage every 0.8 s, five health, as the bundled units.
    ObjectRef AddCrowd(Vec3 at, int units, bool player) {
        const ObjectRef leader = engine.CreateObject({.name = player ? "Player" : "Rival", .localPosition = at});
        const Entity e = world->NewEntity();
        auto& crowd = world->Get<Ecs::UnitParentComponent>(e);
        crowd.transform = TransformRef{leader};
        crowd.speed = player ? 2.0f : 1.8f;
        crowd.bounds = kBounds;
        crowd.unitsCount = units;
        // The player is 0 and rivals count up from 1, so two rivals never share an id.
        crowd.playerId = player ? 0 : nextId_++;
        for (int i = 0; i < units; ++i) {
            // Units get no scene object of their own. A crowd's place is its leader's, and the
            // distances the tests measure run from leader to leader.
            const Entity unit = world->NewEntity();
            world->Get<Ecs::UnitComponent>(unit) = {
                .parentEntity = e, .playerId = crowd.playerId, .attackCooldown = 0.8f};
            world->Get<Ecs::DamageComponent>(unit) = {.damage = 2, .attackRadius = 0.35f};
            world->Get<Ecs::HealthComponent>(unit).health = 5;
            crowd.entities.push_back(unit);
        }
        world->Get<Ecs::TransformComponent>(e).transform = TransformRef{leader};
        if (player)
            world->Get<Ecs::PlayerTag>(e).sceneObject = leader;
        else
            world->Get<Ecs::EnemyTag>(e).sceneObject = leader;
        return leader;
    }

    void AddWalker(Vec3 at, bool carrier) {
        const ObjectRef object = engine.CreateObject({.name = carrier ? "Carrier" : "Neutral", .localPosition = at});
        const Entity e = world->NewEntity();
        world->Get<Ecs::NeutralTag>(e).sceneObject = object;
        world->Get<Ecs::TransformComponent>(e).transform = TransformRef{object};
        // The health is the one thing that sets a carrier's components apart from a plain
        // neutral's.
        if (carrier) world->Get<Ecs::HealthComponent>(e).health = 3;
    }

    int nextId_ = 1;
};

using TestSupport::BotGame;

Vec3 Flat(Vec3 v) { return Vec3(v.x, 0, v.z); }

}  // namespace

TEST(AutoplayBot, GoesForWhatIsWorthHavingAndAwayFromAStrongerCrowd) {
    enum class Thing { Neutral, WeakerCrowd, StrongerCrowd, ShieldPickup, Carrier };
    struct Case {
        const char* name;
        Thing thing;
        Vec3 at;
        bool toward;
    };
    // The player has AddPlayer's default of five units, which makes a rival of two the weaker and
    // one of thirty the stronger.
    const Case cases[] = {
        {"a neutral to the right", Thing::Neutral, {2.5f, 0, 0}, true},
        {"a neutral below and to the left", Thing::Neutral, {-1.5f, 0, -2}, true},
        {"a crowd of two", Thing::WeakerCrowd, {0, 0, 3}, true},
        {"a shield lying behind", Thing::ShieldPickup, {0, 0, -2.5f}, true},
        {"a power-up carrier", Thing::Carrier, {2, 0, 2}, true},
        {"a crowd of thirty close by", Thing::StrongerCrowd, {1.5f, 0, 0}, false},
        {"a crowd of thirty coming from above", Thing::StrongerCrowd, {-0.5f, 0, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new arena for each case, so the bot has one thing to react to and no memory of the
        // case before.
        BotArena arena;
        const ObjectRef player = arena.AddPlayer({0, 0, 0});
        switch (c.thing) {
            case Thing::Neutral: arena.AddNeutral(c.at); break;
            case Thing::WeakerCrowd: arena.AddRival(c.at, 2); break;
            case Thing::StrongerCrowd: arena.AddRival(c.at, 30); break;
            case Thing::ShieldPickup: arena.AddPickup("ShieldBoost", c.at); break;
            case Thing::Carrier: arena.AddCarrier(c.at); break;
        }
        arena.Play(0.8f);
        const Vec3 moved = arena.Position(player);
        // The crowd starts at the origin, so its position is also its displacement. Stopping here
        // on a crowd that stood still keeps normalize below from dividing by zero.
        ASSERT_GT(glm::length(moved), 0.5f) << "the crowd was not steered";
        if (c.toward) {
            // A cosine of 0.9 allows the path to stray about 26 degrees from the straight line.
            EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(Flat(c.at))), 0.9f);
        } else {
            // In 0.8 s the crowd covers 1.6; slipping past sideways is fine, closing in is not.
            EXPECT_GT(glm::distance(moved, c.at) - glm::length(c.at), 0.5f);
        }
    }
}

TEST(AutoplayBot, SteersByPressThenDragAndStaysInsideTheArena) {
    BotArena arena;
    // Pressed against the turning circle with a stronger crowd coming from the middle.
    const ObjectRef player = arena.AddPlayer({7.4f, 0, 0});
    arena.AddRival({5.5f, 0, 0}, 30);
    std::vector<PointerState> samples;
    float farthest = 0;
    float travelled = 0;
    Vec3 last = arena.Position(player);
    for (float t = 0; t < 20; t += kFrame) {
        arena.engine.Frame(kFrame);
        // Taken after the frame, so this is the sample the engine used in it.
        samples.push_back(arena.engine.pointer);
        const Vec3 at = arena.Position(player);
        farthest = std::max(farthest, glm::length(at));
        // The length of the path, not the distance from the start: at speed 2 the crowd could
        // cover 40 in these 20 s, while one pinned to the edge would add next to nothing.
        travelled += glm::length(at - last);
        last = at;
    }
    ASSERT_FALSE(samples.empty());
    // A press first, reported once, where the finger lands; then held and dragged.
    std::size_t first = 0;
    while (first < samples.size() && !samples[first].held) ++first;
    ASSERT_LT(first, samples.size());
    EXPECT_TRUE(samples[first].downThisFrame);
    EXPECT_FALSE(samples[first + 1].downThisFrame);
    // Five frames are about 0.08 s, by which time the finger must have left the spot where it
    // landed.
    EXPECT_NE(samples[first + 5].position, samples[first].position);
    // Like a person, it lifts the finger now and then and presses again.
    int presses = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const PointerState& s = samples[i];
        if (s.downThisFrame) {
            ++presses;
            EXPECT_TRUE(i == 0 || !samples[i - 1].held) << "a press at sample " << i << " without a lift";
        }
        EXPECT_TRUE(s.position.x >= 0 && s.position.y >= 0 && s.position.x <= arena.engine.screen.x &&
                    s.position.y <= arena.engine.screen.y)
            << "sample " << i << " is off the screen";
    }
    EXPECT_GE(presses, 2);
    // It slipped out along the edge instead of standing pressed against it.
    EXPECT_GT(travelled, 10.0f);
    // 6 * 1.3 is the 7.8 at which the crowd turns back; the last term allows for float rounding.
    EXPECT_LE(farthest, kBounds * 1.3f + 1e-3f);
}

TEST(AutoplayBot, ItsOwnSeedDecidesEveryPointerSample) {
    // Writes every sample of 15 s into one string, so a single differing press or position makes
    // two traces unequal. Positions are printed with the stream's default six significant digits,
    // and smaller differences do not show.
    const auto trace = [](std::uint64_t seed) {
        BotArena arena(seed);
        arena.AddPlayer({0, 0, 0});
        for (float x : {-3.0f, -1.0f, 2.0f, 4.0f}) arena.AddNeutral({x, 0, x / 2});
        arena.AddRival({4, 0, -4}, 12);
        std::ostringstream out;
        for (float t = 0; t < 15; t += kFrame) {
            arena.engine.Frame(kFrame);
            const PointerState& s = arena.engine.pointer;
            out << s.downThisFrame << s.held << s.position.x << ',' << s.position.y << ';';
        }
        return out.str();
    };
    EXPECT_EQ(trace(3), trace(3));
    EXPECT_NE(trace(3), trace(4));
}

TEST(AutoplayBot, InTheMenuTheFingerStaysUp) {
    App::AutoplayBot bot(1);
    Engine engine(EngineServices{.pointer = &bot});
    bot.Watch(engine);
    // No scene is loaded, so for these two seconds the bot has no match to steer in.
    for (int i = 0; i < 120; ++i) {
        engine.Frame(kFrame);
        EXPECT_FALSE(engine.pointer.held);
    }
}

TEST(AutoplayBot, OnlyReadsTheGame) {
    // A crowded level a few seconds in: many crowds and neutrals to read.
    BotGame game(18, 5);
    game.Play(4);
    // A match already over would leave the bot little to read, and the comparison below would
    // prove little.
    ASSERT_EQ(App::MatchResult(game.engine), "running");
    const std::uint64_t hash = App::StateHash(game.engine);
    const std::uint64_t random = game.engine.random.State();
    // Many looks at the same frame: each reads the whole match and plans.
    double t = game.engine.time.time;
    // Sample is called without Engine.Frame, so the game stands still and any change must come
    // from the bot. The time handed in moves on by 10 s in all.
    for (int i = 0; i < 40; ++i) game.bot.Sample(t += 0.25);
    EXPECT_EQ(App::StateHash(game.engine), hash);
    EXPECT_EQ(game.engine.random.State(), random);
}

TEST(AutoplayBot, TheSameSeedPlaysTheSameGame) {
    const auto play = [](std::uint64_t seed) {
        BotGame game(4, seed);
        game.Play(8);
        return App::StateHash(game.engine);
    };
    EXPECT_EQ(play(7), play(7));
}

TEST(AutoplayBot, TheCommandLineTakesItAloneOrWithALength) {
    TestSupport::TempDir temp{"autoplay"};
    const std::string dragFile = (temp.Path() / "drag.txt").string();
    std::FILE* f = std::fopen(dragFile.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // A well-formed script, so that the refusal expected below comes from pairing it with
    // --autoplay and not from the file.
    std::fputs("0:10,10;1:up\n", f);
    std::fclose(f);
    struct Case {
        std::vector<std::string> args;
        // Empty when parsing lets the program go on, otherwise the status to exit with; 2 is a
        // refused command line.
        std::optional<int> exit;
    };
    const Case cases[] = {
        {{"--headless", "--autoplay"}, std::nullopt},
        {{"--headless", "--autoplay", "--seconds", "30"}, std::nullopt},
        {{"--headless", "--autoplay", "--drag", "0:10,10"}, 2},
        {{"--headless", "--drag", "0:10,10", "--autoplay"}, 2},
        {{"--headless", "--autoplay", "--drag-file", dragFile}, 2},
    };
    for (const Case& c : cases) {
        std::string line = "throng";
        // Holds pointers into the strings of c.args, which outlive the parse.
        std::vector<const char*> argv{"throng"};
        for (const auto& a : c.args) {
            argv.push_back(a.c_str());
            line += " " + a;
        }
        SCOPED_TRACE(line);
        App::Options options;
        testing::internal::CaptureStderr();
        const auto exit = App::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(exit, c.exit);
        if (!exit) {
            EXPECT_TRUE(options.autoplay);
        }
    }
}

TEST(AutoplayBot, AHeadlessRunWithoutALengthStopsAtTheLevelsEnd) {
    TestSupport::TempDir temp{"autoplay-run"};
    App::Options options;
    // Neither frames nor seconds is set, so the run has to end by itself, at the result or at the
    // cap.
    options.headless = true;
    options.autoplay = true;
    options.level = 0;
    options.seed = 2;
    options.settingsPath = (temp.Path() / "settings.json").string();
    options.dataDir = THRONG_DEFAULT_DATA_DIR;
    std::ostringstream out, progress;
    ASSERT_EQ(App::RunHeadless(options, out, progress), 0) << progress.str();
    const auto summary = nlohmann::json::parse(out.str());
    EXPECT_NE(summary["result"], "running");
    EXPECT_LT(summary["gameSeconds"].get<double>(), App::kAutoplaySeconds);
    EXPECT_NE(progress.str().find("600"), std::string::npos) << "the cap is announced: " << progress.str();
    // Match lines come every 10 game seconds, so a shorter match may end without one.
    if (summary["gameSeconds"].get<double>() >= 10) {
        EXPECT_NE(progress.str().find(", player "), std::string::npos) << "no match line: " << progress.str();
    }
}

TEST(AutoplayBot, TheProgressLineCountsThePlayersUnitsRivalsAndKills) {
    BotArena arena;
    arena.AddPlayer({0, 0, 0}, 7);
    arena.AddRival({3, 0, 3}, 4);
    arena.AddRival({-3, 0, 3}, 2);
    arena.AddNeutral({1, 0, 1});
    arena.world->Get<Ecs::PlayerKillsComponent>(arena.world->NewEntity()).count = 3;
    // Rivals are counted as crowds, not units: those of 4 and 2 units make 2. The neutral is left
    // out.
    EXPECT_EQ(App::DescribeMatch(arena.engine, arena.world), "player 7 units, rivals 2, kills 3");
    EXPECT_EQ(App::DescribeMatch(arena.engine, nullptr), "no game");
}

TEST(AutoplayBot, GoesInAtTheLastRivalWhenNothingHappensForHalfAMinute) {
    // A stronger last rival is kept away from at first; with no death on either side
    // for about 30 s the crowd stops circling it and goes in.
    BotArena arena;
    const ObjectRef player = arena.AddPlayer({0, 0, 0}, 5);
    // No system here moves the rival or deals damage, so it stays at its place and the quiet lasts
    // until the bot breaks it. Nine units against five make it the stronger.
    const ObjectRef rival = arena.AddRival({3, 0, 0}, 9);
    float nearestEarly = 1e9f, nearestLate = 1e9f;
    while (arena.engine.time.time < 40) {
        arena.Play(0.25f);
        const float d = glm::distance(arena.Position(player), arena.Position(rival));
        // The time from 8 to 31 s is left unjudged, which gives the change of mind at about 30 s
        // some room. The crowds start 3 apart.
        if (arena.engine.time.time < 8) nearestEarly = std::min(nearestEarly, d);
        if (arena.engine.time.time > 31) nearestLate = std::min(nearestLate, d);
    }
    EXPECT_GT(nearestEarly, 1.5f);
    EXPECT_LT(nearestLate, 0.5f);
}
