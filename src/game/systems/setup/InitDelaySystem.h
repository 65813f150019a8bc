// Asks every crowd for its first formation layout once, on the level's first
// run, so the units placed on their leader's spot spread onto their rings.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class InitDelaySystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<UnitParentComponent>> unitParentFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    float timer = 0.4f;       // seconds; counts down by the frame time until done
    bool doneFirst = false;   // the layout request has been sent
    bool doneSecond = false;  // done for good

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, unitParentFilter); }
    void Run() override;
};

}  // namespace Ecs
