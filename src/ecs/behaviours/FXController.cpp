/*
 * Start passes lifeTime to Destroy, so the object removes itself.
 */
#include "FXController.h"

#include "scene/Engine.h"

namespace Ecs {

void FXController::Start() { engine().Destroy(object(), lifeTime); }

}  // namespace Ecs
