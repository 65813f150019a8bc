// The speed boost: a crowd with a speed BoostedEvent moves at boostedSpeed,
// with every unit's speed mark shown, until the event's time runs out.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class UnitBoostSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<BoostedEvent, UnitParentComponent, TransformComponent>> boostedFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, boostedFilter); }
    void Run() override;
};

}  // namespace Ecs
