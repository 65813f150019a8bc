// Sizes a crowd that has grown or shrunk: its body capsule, the trigger sphere
// in which it meets neutrals and pick-ups, and the area circle drawn on the
// ground around it.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class UnitParentColliderSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<
        Platform::Inc<UnitParentComponent, ColliderComponent, UnitsChangedEvent, TransformComponent>>
        unitParentFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, unitParentFilter); }
    void Run() override;
};

}  // namespace Ecs
