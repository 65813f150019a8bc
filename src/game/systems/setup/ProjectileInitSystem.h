// Gives every new shot the id of the crowd whose unit fired it, then frees it
// from that unit so it flies on its own.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class ProjectileInitSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<ProjectileComponent, NewObjectEvent>> projectileFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, projectileFilter); }
    void Run() override;
};

}  // namespace Ecs
