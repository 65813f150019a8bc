// Loading the game's authored data into the engine.
#pragma once

#include <filesystem>
#include <vector>

#include "content/DataError.h"
#include "content/SoundData.h"
#include "platform/scene/BehaviourRegistry.h"
#include "platform/scene/Engine.h"

namespace Content {

inline constexpr int kMenuScene = 0;
inline constexpr int kGameScene = 1;

struct GameData {
    Platform::TemplateRef menuScene;  // containers whose children are the scenes' roots
    Platform::TemplateRef gameScene;
    std::vector<Platform::TemplateRef> levelsRandom;  // index = level index
    std::vector<Platform::TemplateRef> levelsSword;
    std::vector<Platform::TemplateRef> levelsArcher;
    std::vector<Platform::TemplateRef> levelsWizard;
    SoundBank sounds;       // the manifest's "sounds" file; empty when it names none
    std::size_t files = 0;  // files read
};

// Reads and checks every file the manifest names, creating the templates and
// scene containers in the engine. Returns false, with every problem found in
// `errors`, when anything is wrong; the engine then holds partial data that
// must not be played.
bool LoadGameData(Platform::Engine& engine, const Platform::BehaviourRegistry& registry,
                  const std::filesystem::path& dataDir, GameData& data, DataErrors& errors);

// Registers scene builders 0 (menu) and 1 (game) that build the loaded scenes.
void RegisterScenes(Platform::Engine& engine, const GameData& data);

// Starts a level template directly, as the menu's start action does:
// instantiate it, keep it alive across the scene change, ask for the game scene.
Platform::ObjectRef StartLevel(Platform::Engine& engine, Platform::TemplateRef level);

}  // namespace Content
