// The shield boost: while a crowd's ShieldEvent runs, every unit of the crowd
// carries ShieldState, which makes attacks aimed at it miss, and shows its
// shield mark (the unit's child 1).
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class UnitShieldSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<ShieldEvent, UnitParentComponent>> boostedFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, boostedFilter); }
    void Run() override;
};

}  // namespace Ecs
