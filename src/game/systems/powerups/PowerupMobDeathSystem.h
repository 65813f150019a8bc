// A killed power-up carrier drops one pick-up, chosen at random, where it
// fell; its object plays its death and goes, its entity goes at once.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class PowerupMobDeathSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    // Recruitable neutrals have no health, so only carriers die.
    Platform::EcsFilterField<Platform::Inc<DeathEvent, NeutralTag, TransformComponent>> deathFilter;
    Platform::EcsFilterField<Platform::Inc<GameSetupComponent>> gameFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, deathFilter, gameFilter); }
    void Run() override;
};

}  // namespace Ecs
