// Makes the visible shot of every attack resolved this frame: the unit's shot,
// or its miss shot when the attack missed, leaving from just above the unit and
// turned towards the point it was aimed at.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class ShotProjectileSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<UnitComponent, ShotProjectileEvent>> projectileFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, projectileFilter); }
    void Run() override;
};

}  // namespace Ecs
