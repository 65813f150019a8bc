// Creates the level's power-up carriers near the player's crowd, one random
// interval apart, while the game setup still has some to create.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class NeutralPowerupSpawnSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<GameSetupComponent>> gameFilter;
    Platform::EcsFilterField<Platform::Inc<PlayerTag, TransformComponent>> playerFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    bool firstSpawn = false;  // the timer has expired once, which only starts the rhythm
    float fl = 2;             // world units a new carrier stands from the player, on each axis
    float bound = 4;          // new carriers stay within -bound … bound on x and z

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, gameFilter, playerFilter); }
    void Run() override;

    // The offset on one axis: towards the arena's centre from the positive side,
    // towards the positive side otherwise.
    float RandomFloat(float playerPos) const;
};

}  // namespace Ecs
