/*
 * Needs no per-frame update: Start queues the removal once, with lifeTime as the delay.
 */
#include "game/behaviours/FXController.h"

#include "platform/scene/Engine.h"

namespace Ecs {

void FXController::Start() { engine().Destroy(object(), lifeTime); }

}  // namespace Ecs
