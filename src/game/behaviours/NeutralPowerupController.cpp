/*
 * Starts the carrier's death animation where there is one to play, and queues the object's removal
 * in either case.
 */
#include "game/behaviours/NeutralPowerupController.h"

#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

constexpr float kDieDelaySeconds = 0.5f;

}  // namespace

void NeutralPowerupController::Die() {
    Platform::Engine& e = engine();
    if (e.scene.Exists(animator))
        if (auto* controller = e.scene.Get(animator.object).animator()) controller->Play("Death");
    e.Destroy(object(), kDieDelaySeconds);
}

}  // namespace Ecs
