// A menu scene built in code: a MenuController with its screens, toggles,
// nickname field, previews, tips and level lists of plain templates, and an
// empty game scene to load. What it plays is recorded in `audio`.
#pragma once

#include <string>
#include <vector>

#include "menu/MenuController.h"
#include "platform/scene/Engine.h"

namespace MenuTest {

using Platform::ObjectRef;
using Platform::TemplateRef;

// What reaches the output behind the recorder: how each sound was asked for.
struct HeardAudio : Platform::SilentAudio {
    std::vector<Platform::SoundPlay> plays;
    void Play(std::string_view, const Platform::SoundPlay& play) override { plays.push_back(play); }
};

class MenuScene {
public:
    // `levels` level templates "Level0".. in every list; `tips` tips "Tip0"..
    explicit MenuScene(int levels = 21, int tips = 3);

    // Builds the menu scene and runs its first frame (the controller starts).
    Ecs::MenuController& Open();
    // Runs a frame; a requested scene change happens at its end.
    void Frame() { engine.Frame(1.0f / 60); }

    // The name of the level object carried into the game scene, "" if none.
    std::string CarriedLevel();
    // Scene roots made from a template of that name prefix.
    int CountRoots(const std::string& prefix);

    Platform::MemorySettingsStore settings;
    Platform::RecordingHaptics haptics;
    HeardAudio heard;
    Platform::RecordingAudio audio{&heard};
    Platform::Engine engine;
    Ecs::MenuController* menu = nullptr;
    ObjectRef menuScreen, shopScreen, settingsScreen, placeholder, nickName, levelLabel;
    ObjectRef vibration, aoe, aoePlayer, sound, music;
};

}  // namespace MenuTest
