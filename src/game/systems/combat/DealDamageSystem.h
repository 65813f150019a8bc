// Applies the damage queued this frame by attacks and by the sword sweep: a
// target brought to 0 health or below is marked to die, and a kill by the
// human player's crowd is reported for the kill counter.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class DealDamageSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<DealDamageEvent>> damageFilter;
    Platform::EcsWorld* _world = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, damageFilter); }
    void Run() override;
};

}  // namespace Ecs
