// Ends every projectile that reached an enemy unit or a carrier this frame: its
// impact effect bursts where it stands, and the projectile goes. The damage was
// dealt when the attack was resolved, so nothing is hit here.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class ImpactProjectileSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<ProjectileComponent, ImpactProjectileEvent>> projectileFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, projectileFilter); }
    void Run() override;
};

}  // namespace Ecs
