// A menu scene built in code: a MenuController with its screens, toggles,
// nickname field, previews, tips and level lists of plain templates, and an
// empty game scene to load.
#pragma once

#include <string>

#include "menu/MenuController.h"
#include "platform/scene/Engine.h"

namespace MenuTest {

using Platform::ObjectRef;
using Platform::TemplateRef;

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
    Platform::Engine engine;
    Ecs::MenuController* menu = nullptr;
    ObjectRef menuScreen, shopScreen, settingsScreen, placeholder, nickName, levelLabel;
    ObjectRef vibration, aoe, aoePlayer;
};

}  // namespace MenuTest
