// Loading the game's authored data into the engine.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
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

// LoadGameData in steps, for a front end that must not hold the screen for
// long (a page shows its loading screen meanwhile): each Step reads one file
// or makes one check across files, in the order LoadGameData takes them (it
// is this, run to the end), so the templates and the errors come out the
// same. Everything handed in must outlive it.
class DataLoader {
public:
    DataLoader(Platform::Engine& engine, const Platform::BehaviourRegistry& registry,
               const std::filesystem::path& dataDir, GameData& data, DataErrors& errors);
    ~DataLoader();
    DataLoader(const DataLoader&) = delete;
    DataLoader& operator=(const DataLoader&) = delete;

    // Does the next step; false when none was left.
    bool Step();
    // For a progress bar: steps done, and steps known of so far (the files
    // read name more: the manifest its files, the level lists their levels).
    std::size_t StepsDone() const;
    std::size_t StepsKnown() const;
    // No error was found so far.
    bool Ok() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// Registers scene builders 0 (menu) and 1 (game) that build the loaded scenes.
void RegisterScenes(Platform::Engine& engine, const GameData& data);

// Starts a level template directly, as the menu's start action does:
// instantiate it, keep it alive across the scene change, ask for the game scene.
Platform::ObjectRef StartLevel(Platform::Engine& engine, Platform::TemplateRef level);

}  // namespace Content
