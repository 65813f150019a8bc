// Flies every projectile straight along its heading and ends it, without an
// effect, once its flight time is used up.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class ProjectileMoveSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<ProjectileComponent>> projectileFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, projectileFilter); }
    void Run() override;
};

}  // namespace Ecs
