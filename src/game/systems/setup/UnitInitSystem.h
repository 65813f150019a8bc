// Finishes every unit that has just become an entity: its hop rhythm, its link
// to its behaviour and, for a recruit that already knows its crowd, its place
// in that crowd with the crowd's running boosts.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class UnitInitSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<UnitComponent, NewObjectEvent>> unitFilter;
    Platform::EcsFilterField<Platform::Inc<UnitParentComponent>> unitParentFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, unitFilter, unitParentFilter); }
    void Run() override;
};

}  // namespace Ecs
