// The game's look: every model a MeshRenderer names and every particle effect
// a ParticleEffect names, added to the engine's shape and effect libraries.
//
// RegisterGameArt fills both libraries the first time it is called and does
// nothing after that. The behaviour table (Ecs::RegisterGameBehaviours) and the
// data loader (Content::LoadGameData) call it, so every front end has the art
// before the data's shape names are checked and before anything is drawn; a
// test that draws the game's models without loading data calls it itself.
#pragma once

namespace Ecs {

void RegisterGameArt();

}  // namespace Ecs
