#include "game/behaviours/UnitController.h"

#include <vector>

#include "platform/ecs/EcsWorld.h"
#include "game/components/Records.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

// A blow from farther away lands later, as if the shot had to travel.
constexpr float kDeathDistanceDivisor = 9;
constexpr float kDeathDelayBase = 0.1f;         // seconds
constexpr float kDeathAnimationSeconds = 1.5f;  // from "Death" to the object's removal

}  // namespace

const Platform::OperationTable<UnitController>& UnitController::Operations() {
    static const Platform::OperationTable<UnitController> table{{
        {"DeathDelay", &UnitController::DeathDelay},
    }};
    return table;
}

void UnitController::Die(float distance) {
    engine().Invoke(self(), "DeathDelay", distance / kDeathDistanceDivisor + kDeathDelayBase);
}

void UnitController::DeathDelay() {
    Platform::Engine& e = engine();
    // The animated model is a child of the unit's object, not the object itself.
    std::vector<ObjectRef> tree;
    e.scene.CollectSubtree(object(), tree);
    for (ObjectRef part : tree) {
        auto* animator = e.scene.Get(part).animator();
        if (!animator) continue;
        animator->Play("Death");
        break;
    }
    e.Destroy(object(), kDeathAnimationSeconds);
}

void UnitController::OnDestroy() {
    // A dead handle or a torn-down world means there is no list left to clean.
    if (!_parentEntity.IsAlive()) return;
    Platform::EcsWorld* world = Platform::EcsWorld::Find(_parentEntity.world);
    auto* crowd = world ? world->TryGet<UnitParentComponent>(_parentEntity) : nullptr;
    if (!crowd) return;
    std::erase(crowd->entities, _entity);
}

}  // namespace Ecs
