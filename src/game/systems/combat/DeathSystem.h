// Takes each unit marked to die out of its crowd: the crowd is laid out again,
// the body is left where it fell to play its death, the killer's crowd may win
// a new unit, and the unit's entity ends at once.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class DeathSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<DeathEvent, UnitComponent>> deathFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, deathFilter); }
    void Run() override;
};

}  // namespace Ecs
