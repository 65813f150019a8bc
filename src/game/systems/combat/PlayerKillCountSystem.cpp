#include "game/systems/combat/PlayerKillCountSystem.h"

#include "game/frame/GameSounds.h"
#include "platform/scene/Engine.h"

namespace Ecs {

void PlayerKillCountSystem::Run() {
    for (Entity kill : eventFilter) {
        // A fresh kill carries 0. One still here from an earlier run was counted
        // then; nobody has shown it yet, and it must not count twice.
        if (_world->Get<PlayerKillEvent>(kill).count != 0) continue;
        _engine->telemetry.Add("kills");
        // The player's reward, heard above the battle wherever the kill fell.
        Sounds::PlayCentred(*_engine, Sounds::kPlayerKill, Platform::SoundPriority::Player);
        for (Entity counter : countFilter) {
            PlayerKillsComponent& kills = _world->Get<PlayerKillsComponent>(counter);
            ++kills.count;
            _world->Get<PlayerKillEvent>(kill).count = kills.count;
        }
        // The event stays: the HUD, later in this run, shows its total and removes it.
    }
}

}  // namespace Ecs
