// The game's two scenes as built in code: the menu (index 0) and the game
// (index 1), with a level template the menu would carry into the game.
#pragma once

#include "scene/Engine.h"

namespace Content {

inline constexpr int kMenuScene = 0;
inline constexpr int kGameScene = 1;

// Registers the templates and both scene builders with the engine.
void RegisterStarterScenes(Platform::Engine& engine);

// What the menu's start action does: instantiate the level template, keep it
// alive across the scene change, and ask for the game scene.
Platform::ObjectRef StartLevel(Platform::Engine& engine);

}  // namespace Content
