// The double-damage boost: while a crowd's DamageEvent runs, every unit of the
// crowd carries DoubleDamageState, which doubles the damage its attacks deal,
// and shows its double-damage mark (the unit's child 2).
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class UnitDoubleDamageSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<DamageEvent, UnitParentComponent>> boostedFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, boostedFilter); }
    void Run() override;
};

}  // namespace Ecs
