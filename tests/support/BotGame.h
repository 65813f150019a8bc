// The bundled game with the autoplay bot as its pointer, a level started as the
// menu starts it: for tests that watch whole matches.
#pragma once

#include <cstdint>
#include <cstddef>

#include "app/AutoplayBot.h"
#include "app/HeadlessRunner.h"
#include "content/GameData.h"
#include "platform/SettingsStore.h"
#include "platform/scene/Engine.h"
#include "support/BundledGame.h"

namespace TestSupport {

class BotGame {
public:
    // `audio`, when given, hears what the game plays (it must outlive the game).
    BotGame(int level, std::uint64_t seed, Platform::IAudio* audio = nullptr)
        : bot(seed), engine(Services(audio), seed) {
        settings.SetInt("CurrentLevel", level);
        bot.Watch(engine);
        data = LoadBundledGame(engine);
        engine.LoadSceneNow(Content::kMenuScene);
        Content::StartLevel(engine, data.levelsRandom.at(static_cast<std::size_t>(level)));
    }

    // Plays on at 60 frames a second for `seconds` of game time, or until the level ends.
    void Play(float seconds) {
        constexpr float kFrame = 1.0f / 60;
        for (float t = 0; t < seconds && App::MatchResult(engine) == "running"; t += kFrame) engine.Frame(kFrame);
    }

    Platform::MemorySettingsStore settings;
    App::AutoplayBot bot;
    Platform::Engine engine;
    Content::GameData data;

private:
    Platform::EngineServices Services(Platform::IAudio* audio) {
        return {.settings = &settings, .pointer = &bot, .audio = audio};
    }
};

}  // namespace TestSupport
