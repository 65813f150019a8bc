#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/MatchState.h"
#include "content/SoundData.h"
#include "game/frame/GameSounds.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/Synth.h"
#include "support/BotGame.h"

namespace {

using TestSupport::BotGame;

// Short matches the bot plays to their end.
constexpr int kWonLevel = 3, kWonSeed = 5;
constexpr int kLostLevel = 12, kLostSeed = 4;
constexpr float kFrame = 1.0f / 60;
constexpr int kMixFrames = 735;  // what a device pulls in a 60 Hz frame

struct Match {
    std::string result;
    std::string stateHash;
    nlohmann::ordered_json stats;
};

// Plays to the end; a mixer, when given, is pulled each frame as a device would.
Match PlayOut(BotGame& game, int level, std::uint64_t seed, Platform::Mixer* mixer = nullptr) {
    std::vector<float> out(2 * kMixFrames);
    for (float t = 0; t < 300 && App::MatchResult(game.engine) == "running"; t += kFrame) {
        game.Play(kFrame);
        if (mixer) mixer->Mix(out.data(), kMixFrames);
    }
    const auto summary = App::Summarise(game.engine, seed, level, 0);
    return {summary["result"], summary["stateHash"], summary["stats"]};
}

int Heard(const Match& m, const std::string& sound) { return m.stats.value("sound." + sound, -1); }

// Keeps the pitch of every recruit, and plays nothing.
class RecruitPitches : public Platform::SilentAudio {
public:
    void Play(std::string_view sound, const Platform::SoundPlay& play) override {
        if (sound == Ecs::Sounds::kRecruit) pitches.push_back(play.pitch);
    }
    std::vector<float> pitches;
};

}  // namespace

TEST(MatchSound, EverySoundTheGameAsksForIsInTheBank) {
    const auto& effects = Content::SoundNames();
    const auto& music = Content::MusicNames();
    for (std::string_view name : Ecs::Sounds::kAll)
        EXPECT_TRUE(std::count(effects.begin(), effects.end(), name) + std::count(music.begin(), music.end(), name) ==
                    1)
            << name;
}

// The same match heard through a mixer with every sound rendered, through a
// silent output and through none: the same play, the same counts.
TEST(MatchSound, AWonMatchIsHeardAndWhatHearsItNeverChangesIt) {
    Platform::Mixer mixer;
    BotGame heard(kWonLevel, kWonSeed, &mixer);
    for (const auto& [name, recipe] : heard.data.sounds.sounds) mixer.AddSound(name, Platform::RenderSound(recipe));
    for (const auto& [name, loop] : heard.data.sounds.music) mixer.AddSound(name, Platform::RenderMusic(loop));
    const Match loud = PlayOut(heard, kWonLevel, kWonSeed, &mixer);

    RecruitPitches silent;
    BotGame quiet(kWonLevel, kWonSeed, &silent);
    const Match hushed = PlayOut(quiet, kWonLevel, kWonSeed);
    BotGame none(kWonLevel, kWonSeed);
    const Match unheard = PlayOut(none, kWonLevel, kWonSeed);

    ASSERT_EQ(loud.result, "win");
    EXPECT_EQ(loud.stateHash, hushed.stateHash);
    EXPECT_EQ(loud.stateHash, unheard.stateHash);
    EXPECT_EQ(loud.stats, unheard.stats);
    EXPECT_EQ(heard.engine.soundsPlayed().Music(), "match");
    EXPECT_GT(mixer.stats().started, 0);
    EXPECT_EQ(mixer.stats().unknown, 0);

    for (const char* sound : {"recruit", "playerKill", "win", "death", "crowdWiped"})
        EXPECT_GT(Heard(loud, sound), 0) << sound;
    EXPECT_EQ(Heard(loud, "lose"), 0);
    EXPECT_GT(Heard(loud, "swordHit") + Heard(loud, "arrowShot") + Heard(loud, "wizardBolt"), 0);
    // Only the player's recruits are heard.
    EXPECT_LT(Heard(loud, "recruit"), loud.stats["recruits"].get<int>());

    // Each recruit of a quick run a semitone above the last, up to an octave; after a pause, from the
    // bottom again.
    const std::vector<float>& p = silent.pitches;
    ASSERT_EQ(static_cast<int>(p.size()), Heard(loud, "recruit"));
    EXPECT_EQ(p.front(), 1);
    EXPECT_GT(*std::max_element(p.begin(), p.end()), 1.1f);
    EXPECT_GT(std::count(p.begin(), p.end(), 1.0f), 1);
    // Recruits of one frame share a pitch.
    for (std::size_t i = 1; i < p.size(); ++i) {
        if (p[i] != 1 && p[i] != p[i - 1]) {
            ASSERT_NEAR(p[i], std::min(p[i - 1] * std::exp2(1.0f / 12), 2.0f), 1e-4f) << "recruit " << i;
        }
    }
}

TEST(MatchSound, ALostMatchIsHeardLost) {
    BotGame game(kLostLevel, kLostSeed);
    const Match m = PlayOut(game, kLostLevel, kLostSeed);
    ASSERT_EQ(m.result, "lose");
    EXPECT_GT(Heard(m, "lose"), 0);
    EXPECT_GT(Heard(m, "crowdWiped"), 0);
    EXPECT_EQ(Heard(m, "win"), 0);
}
