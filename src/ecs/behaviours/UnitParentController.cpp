/*
 * Start links the crowd's trigger object back to this behaviour, then has the engine call
 * EnableCollider by name after a delay. The two meet only through the Operations table, so the
 * name there and the one given to Invoke must stay equal.
 */
#include "UnitParentController.h"

#include "TriggerController.h"
#include "scene/Engine.h"

namespace Ecs {

const Platform::OperationTable<UnitParentController>& UnitParentController::Operations() {
    static const Platform::OperationTable<UnitParentController> table{{
        {"EnableCollider", &UnitParentController::EnableCollider},
    }};
    return table;
}

void UnitParentController::Start() {
    Platform::Engine& e = engine();
    if (e.scene.Exists(_trigger))
        if (auto* trigger = e.GetBehaviour<TriggerController>(_trigger.object)) trigger->parent = self();
    // Both colliders are authored off, so a new crowd touches nothing in its first 0.2 s.
    e.Invoke(self(), "EnableCollider", 0.2f);
    if (!spawnEffect.IsNull())
        e.Instantiate(spawnEffect, {.position = e.scene.WorldPosition(object()) + fxOffset});
}

void UnitParentController::EnableCollider() {
    Platform::Scene& scene = engine().scene;
    // Existence is checked again because either object may have gone during the delay.
    if (scene.Exists(_collider) && scene.Get(_collider.object).capsule) scene.Get(_collider.object).capsule->enabled = true;
    if (scene.Exists(_trigger) && scene.Get(_trigger.object).sphere) scene.Get(_trigger.object).sphere->enabled = true;
}

}  // namespace Ecs
