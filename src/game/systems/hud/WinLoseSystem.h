// Ends a level: for each win or loss raised by the layout, plays the haptic,
// adds the level's kills to the stored coins, puts up the result screen with
// the kill count, moves the stored level on (win only), removes the level
// object the menu carried over, reports the result and, on a win, stops the
// player's crowd. The simulation goes on behind the result screen.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class WinLoseSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<WinEvent>> winFilter;
    Platform::EcsFilterField<Platform::Inc<LoseEvent>> loseFilter;
    Platform::EcsFilterField<Platform::Inc<GameSetupComponent>> gameFilter;
    Platform::EcsFilterField<Platform::Inc<PlayerKillsComponent>> killFilter;
    Platform::EcsFilterField<Platform::Inc<LevelControllerComponent>> levelFilter;
    Platform::EcsFilterField<Platform::Inc<PlayerTag>> playerFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override {
        b(_world, _engine, winFilter, loseFilter, gameFilter, killFilter, levelFilter, playerFilter);
    }
    void Run() override;

private:
    // The steps both endings share.
    void Settle(bool won);
};

}  // namespace Ecs
