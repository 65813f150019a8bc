/*
 * Start books a delayed call by name, which reaches EnableCollider through the Operations table;
 * that call ends the behaviour's work.
 */
#include "game/behaviours/PowerupFXController.h"

#include "platform/scene/Engine.h"

namespace Ecs {

const Platform::OperationTable<PowerupFXController>& PowerupFXController::Operations() {
    // The name here must match the string Start passes to Invoke.
    static const Platform::OperationTable<PowerupFXController> table{{
        {"EnableCollider", &PowerupFXController::EnableCollider},
    }};
    return table;
}

void PowerupFXController::Start() {
    // Not among the reflected fields, so it is set here.
    _collider = CapsuleColliderRef{object()};
    engine().Invoke(self(), "EnableCollider", spawnTime);
}

void PowerupFXController::EnableCollider() {
    Platform::Engine& e = engine();
    if (e.scene.Exists(_collider))
        if (auto* capsule = e.scene.Get(_collider.object).capsule()) capsule->enabled = true;
    // Last: this call removes the behaviour that is running it.
    e.RemoveBehaviour(self());
}

}  // namespace Ecs
