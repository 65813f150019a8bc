// The match a picture shows: the screen it starts on, the moment it is taken
// at, and that it is the match a headless run plays. No display is needed: the
// match is played and read, not drawn.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/HeadlessRunner.h"
#include "app/MatchView.h"
#include "app/Options.h"
#include "app/PictureMatch.h"
#include "game/components/Records.h"
#include "support/TempDir.h"

namespace {

using App::Moment;

// Options as the command line gives them; the exit code when it refuses them.
struct Parsed {
    // Holds a value only when the program would stop, so testing it for truth asks whether the
    // options were refused, whatever the code.
    std::optional<int> exit;
    App::Options options;
    std::string errors;
};

// Splits at white space, so arguments that are empty or contain spaces cannot be written this way.
Parsed Parse(const std::string& args) {
    std::vector<std::string> words{"throng"};
    std::istringstream in(args);
    for (std::string w; in >> w;) words.push_back(w);
    // Filled only once `words` is complete: a growing vector may move its strings and leave
    // earlier c_str pointers dangling.
    std::vector<const char*> argv;
    for (const auto& w : words) argv.push_back(w.c_str());
    Parsed p;
    testing::internal::CaptureStderr();
    p.exit = App::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), p.options);
    p.errors = testing::internal::GetCapturedStderr();
    return p;
}

// A picture's match played to its moment, without drawing it.
struct Played {
    // Stays -1 until the match has been played; then 0 when its moment came and 1 when it did not.
    int status = -1;
    std::string errors;
    nlohmann::json facts;
    int playerInReach = 0;  // the player's soldiers with an enemy soldier in reach at the moment
    bool playerBoosted = false;
};

// Goes from option text through loading to the chosen moment, then gathers what the tests compare.
// Failures on the way are reported with EXPECT, since ASSERT works only in functions that return
// void; callers therefore check `status` themselves.
Played Play(const std::string& args, Platform::Vec2 size = {540, 960}) {
    // The option needs a file name to make this a picture's command line, but these tests only
    // play and read the match.
    const Parsed parsed = Parse("--screenshot unused.png " + args);
    EXPECT_FALSE(parsed.exit) << args << ": " << parsed.errors;
    App::PictureMatch match(parsed.options, size);
    std::ostringstream err;
    Played p;
    EXPECT_TRUE(match.Load(err)) << err.str();
    p.status = match.Play(err);
    p.errors = err.str();
    // Written out and parsed again, so the facts have the same JSON type as a headless run's
    // parsed output and the two can be compared directly.
    p.facts = nlohmann::json::parse(match.Facts().dump());
    Platform::BehaviourRef cache;
    // Without a game world the two fields read here keep their defaults, 0 and false.
    if (Platform::EcsWorld* world = App::FindGameWorld(match.engine(), cache)) {
        const App::MatchView view = App::ReadMatch(match.engine(), *world, false);
        // The view may have no player, so that is checked before any boost is read.
        p.playerBoosted =
            view.player && (view.player->speedBoosted || view.player->shielded || view.player->doubleDamage);
        for (Platform::Entity e : world->Entities()) {
            const auto* unit = world->TryGet<Ecs::UnitComponent>(e);
            const auto* attack = world->TryGet<Ecs::AttackState>(e);
            // Adds 1 for a soldier of player 0 that has an AttackState not marked neutral. TryGet
            // gives null for a missing record, so entities that are no soldiers, or have nobody in
            // reach, add 0.
            p.playerInReach += unit && attack && unit->playerId == 0 && !attack->isNeutralAttack;
        }
    }
    return p;
}

class PictureMatchTest : public ::testing::Test {
protected:
    // Runs a match without a picture and returns its summary. The output must be a single JSON
    // document, which is why progress goes to a stream of its own.
    nlohmann::json Headless(const std::string& args) {
        Parsed parsed = Parse("--headless " + args);
        EXPECT_FALSE(parsed.exit) << parsed.errors;
        // A new file name for every run, so settings saved by one run cannot reach the next within
        // a test.
        parsed.options.settingsPath = (temp.Path() / ("settings" + std::to_string(++runs) + ".json")).string();
        std::ostringstream out, progress;
        EXPECT_EQ(App::RunHeadless(parsed.options, out, progress), 0) << progress.str();
        return nlohmann::json::parse(out.str());
    }

    TestSupport::TempDir temp{"picture"};
    int runs = 0;
};

// Level 1 at seed 3, played by the bot: the player's crowd fights within five
// seconds, takes a boost at about 39 s and wins at about 50 s.
const std::string kMatch = "--scene game --level 0 --seed 3 --autoplay";

}  // namespace

TEST(PictureOptions, AtTakesATimeOrAnEventAndRefusesTheRest) {
    struct Case {
        const char* args;
        std::optional<int> exit;
        // Event and seconds are compared only when the options are accepted; the refused rows just
        // fill the places.
        Moment::Event event;
        double seconds;
        // An empty text is found in any output, so accepted rows pass this check whatever was
        // printed.
        const char* says;  // in the reason given for a refusal
    };
    // A bare event takes its default delay, while a number after the plus replaces it, and 0 is
    // allowed there. 1e400 is beyond a double and is refused like inf. The last rows cover options
    // that are valid alone but not together, such as --at with --frames, or an event outside the
    // game scene.
    const Case cases[] = {
        {"--scene game --at 12.5", {}, Moment::Event::Time, 12.5, ""},
        {"--scene menu --at 0", {}, Moment::Event::Time, 0, ""},
        {"--scene game --at win", {}, Moment::Event::Win, App::DefaultDelay(Moment::Event::Win), ""},
        {"--scene game --at fight+1.5", {}, Moment::Event::Fight, 1.5, ""},
        {"--scene game --at battle+0", {}, Moment::Event::Battle, 0, ""},
        {"--scene game --at -1", 2, {}, 0, "game time"},
        {"--scene game --at nan", 2, {}, 0, "game time"},
        {"--scene game --at inf", 2, {}, 0, "game time"},
        {"--scene game --at 1e400", 2, {}, 0, "game time"},
        {"--scene game --at dance", 2, {}, 0, "win, lose, boost, fight or battle"},
        {"--scene game --at win+", 2, {}, 0, "after \"win\""},
        {"--scene game --at lose+-2", 2, {}, 0, "after \"lose\""},
        {"--scene game --at 3 --frames 10", 2, {}, 0, "excludes"},
        {"--scene menu --at win", 2, {}, 0, "--scene game"},
        {"--scene shop --autoplay", 2, {}, 0, "--scene game"},
        {"--scene lobby", 2, {}, 0, "lobby"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(std::string("--screenshot x.png ") + c.args);
        EXPECT_EQ(p.exit, c.exit) << c.args << ": " << p.errors;
        EXPECT_NE(p.errors.find(c.says), std::string::npos) << c.args << ": " << p.errors;
        if (c.exit || !p.options.at) continue;
        EXPECT_EQ(p.options.at->event, c.event) << c.args;
        EXPECT_DOUBLE_EQ(p.options.at->seconds, c.seconds) << c.args;
        // Writes the moment as text and reads it back, which must give the same event. The scene
        // is the game here because events are accepted only there.
        const Parsed again = Parse("--screenshot x.png --scene game --at " + App::ToString(*p.options.at));
        ASSERT_TRUE(again.options.at) << c.args;
        EXPECT_EQ(again.options.at->event, c.event) << App::ToString(*p.options.at);
    }
    const Parsed headless = Parse("--headless --at 3");
    EXPECT_EQ(headless.exit, 2) << "a headless run has no picture to take";
}

TEST_F(PictureMatchTest, EveryScreenIsReachedThroughTheMenusOwnControls) {
    struct Case {
        const char* scene;
        // Controls that must be there and ones that must not. A control in neither list is not
        // checked.
        std::vector<std::string> shown, hidden;
    };
    // The shop and the settings lead back through OpenMenu, and the game shows none of the menu's
    // controls.
    const Case cases[] = {
        {"menu", {"StartLevel", "OpenShop", "OpenSettings"}, {"SelectUnit", "ChangeVibration", "ChangeSound"}},
        {"shop", {"SelectUnit", "OpenMenu"}, {"StartLevel", "ChangeVibration"}},
        {"settings",
         {"ChangeSound", "ChangeMusic", "ChangeVibration", "ChangeAoeType", "ChangeAoePlayerType", "OpenMenu"},
         {"StartLevel", "SelectUnit"}},
        {"game", {}, {"StartLevel", "OpenShop", "SelectUnit", "ChangeVibration"}},
    };
    for (const Case& c : cases) {
        const Played p = Play(std::string("--scene ") + c.scene + " --at 1");
        // The facts below mean little if the screen was never reached, so the test stops here.
        ASSERT_EQ(p.status, 0) << c.scene << ": " << p.errors;
        EXPECT_EQ(p.facts["scene"], c.scene);
        const auto& controls = p.facts["controls"];
        auto has = [&](const std::string& op) {
            return std::find(controls.begin(), controls.end(), op) != controls.end();
        };
        for (const auto& op : c.shown) EXPECT_TRUE(has(op)) << c.scene << " should show " << op << ": " << controls;
        for (const auto& op : c.hidden)
            EXPECT_FALSE(has(op)) << c.scene << " should not show " << op << ": " << controls;
        // Crowds are reported for a match alone, not for the menu screens.
        EXPECT_EQ(p.facts.contains("crowds"), std::string(c.scene) == "game") << c.scene;
    }
}

TEST_F(PictureMatchTest, AnAutoplayedPictureIsTheHeadlessMatchAtThatTime) {
    // Both sides must name the same level, seed and length; the picture gets its length from --at
    // 20 in place of --seconds 20.
    const nlohmann::json headless = Headless("--level 0 --seed 3 --autoplay --seconds 20");
    // A picture of the shape of the interface's own screen lays out the same: the whole state is the same.
    const Played same = Play(kMatch + " --at 20");
    ASSERT_EQ(same.status, 0) << same.errors;
    EXPECT_EQ(same.facts["frames"], headless["frames"]);
    // The default picture size is 540 by 960, a 9:16 shape, so even the interface's layout has to
    // agree.
    EXPECT_EQ(same.facts["stateHash"], headless["stateHash"]);
    // On a phone's shape the interface sits elsewhere, but the bot plays the same match.
    const Played phone = Play(kMatch + " --at 20", {390, 844});
    ASSERT_EQ(phone.status, 0) << phone.errors;
    // The crowds alone are compared here, because the layout differs and the whole state with it.
    EXPECT_EQ(phone.facts["crowds"], headless["crowds"]);
    // Without the bot the player's crowd stands where it started.
    const Played idle = Play("--scene game --level 0 --seed 3 --at 20");
    // Shows that the equalities above depend on the bot's play: with the same seed but no bot, the
    // first crowd ends up different.
    EXPECT_NE(idle.facts["crowds"][0], headless["crowds"][0]);
    // The idle picture still matches a headless run that has no bot either, so the difference
    // comes from the bot and not from taking a picture.
    EXPECT_EQ(Headless("--level 0 --seed 3 --seconds 20")["stateHash"], idle.facts["stateHash"]);
}

TEST_F(PictureMatchTest, EventsAreShownWhenTheyHappenAndRefusedWhenTheyDoNot) {
    // No --seconds, so this run goes on to the result and its frame count marks the end of the
    // match.
    const nlohmann::json whole = Headless("--level 0 --seed 3 --autoplay");
    // Everything below relies on this match being won. If a change in play turns it into a loss,
    // another seed or level is needed before the other checks mean anything.
    ASSERT_EQ(whole["result"], "win") << "the match these moments are picked from";

    const Played fight = Play(kMatch + " --at fight+0");
    ASSERT_EQ(fight.status, 0) << fight.errors;
    EXPECT_GE(fight.playerInReach, 3);
    // With a delay of +0 the picture is taken at the event itself, so both times are the same.
    EXPECT_EQ(fight.facts["eventSeconds"], fight.facts["gameSeconds"]);

    const Played boost = Play(kMatch + " --at boost");
    ASSERT_EQ(boost.status, 0) << boost.errors;
    EXPECT_TRUE(boost.playerBoosted) << "a second into the boost it still runs";
    // The match moves in whole frames, so the delay can be off by up to one of them, 1/60 s.
    EXPECT_NEAR(boost.facts["gameSeconds"].get<double>() - boost.facts["eventSeconds"].get<double>(),
                App::DefaultDelay(Moment::Event::Boost), 1.0 / 60);

    // The first frame of the result screen is the frame a headless run stops at.
    const Played win = Play(kMatch + " --at win+0");
    ASSERT_EQ(win.status, 0) << win.errors;
    EXPECT_EQ(win.facts["frames"], whole["frames"]);
    EXPECT_EQ(win.facts["result"], "win");
    // The result screen must already offer its control in the very frame of the win.
    EXPECT_NE(std::find(win.facts["controls"].begin(), win.facts["controls"].end(), "Restart"),
              win.facts["controls"].end());

    const Played battle = Play(kMatch + " --at battle");
    ASSERT_EQ(battle.status, 0) << battle.errors;
    // A battle is a moment within the match, so the result must still be open.
    EXPECT_EQ(battle.facts["result"], "running");
    EXPECT_GT(battle.playerInReach, 0);

    const Played lose = Play(kMatch + " --at lose");
    // A win means the loss never comes. That is found only by playing, so the status is 1, unlike
    // the 2 for options refused at the start, and the message tells how the match ended instead.
    EXPECT_EQ(lose.status, 1);
    EXPECT_NE(lose.errors.find("won at"), std::string::npos) << lose.errors;
}
