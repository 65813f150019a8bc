// Ends effects whose template gives them a lifetime: when the countdown goes
// below zero the effect's object and its entity go together.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class FXSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<FXComponent>> fxFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, fxFilter); }
    void Run() override;
};

}  // namespace Ecs
