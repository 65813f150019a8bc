// Every behaviour class of the game, by name, for authored data. Registering
// them also puts the game's models and effects in the engine's libraries
// (game/art/GameArt.h), once.
#pragma once

#include "platform/scene/BehaviourRegistry.h"

namespace Ecs {

void RegisterGameBehaviours(Platform::BehaviourRegistry& registry);

}  // namespace Ecs
