// Adds each kill of the human player's crowd to the level's kill counter and
// hands the new total to the kill event, which the HUD shows and removes.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class PlayerKillCountSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<PlayerKillEvent>> eventFilter;
    Platform::EcsFilterField<Platform::Inc<PlayerKillsComponent>> countFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, eventFilter, countFilter); }
    void Run() override;
};

}  // namespace Ecs
