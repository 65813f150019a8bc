// A menu (index 0) and a game scene (index 1) built in code, with one level
// template: the least a game scene needs, for tests of the game frame.
#pragma once

#include "platform/scene/Engine.h"

namespace TestScenes {

inline constexpr int kMenuScene = 0;
inline constexpr int kGameScene = 1;

// Registers the templates and both scene builders with the engine.
void RegisterStarterScenes(Platform::Engine& engine);

// What the menu's start action does: instantiate the level template, keep it
// alive across the scene change, and ask for the game scene.
Platform::ObjectRef StartLevel(Platform::Engine& engine);

}  // namespace TestScenes
