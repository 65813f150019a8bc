// Every behaviour class of the game, by name, for authored data.
#pragma once

#include "platform/scene/BehaviourRegistry.h"

namespace Ecs {

void RegisterGameBehaviours(Platform::BehaviourRegistry& registry);

}  // namespace Ecs
