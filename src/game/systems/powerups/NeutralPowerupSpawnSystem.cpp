#include "game/systems/powerups/NeutralPowerupSpawnSystem.h"

#include <algorithm>

#include "game/frame/GameSounds.h"
#include "platform/scene/Engine.h"

namespace Ecs {

float NeutralPowerupSpawnSystem::RandomFloat(float playerPos) const { return playerPos > 0 ? -fl : fl; }

void NeutralPowerupSpawnSystem::Run() {
    for (Entity game : gameFilter) {
        GameSetupComponent& setup = _world->Get<GameSetupComponent>(game);
        // With every carrier made the timer stops too, so it stays where it was.
        if (setup.powerupMaxCount <= 0) continue;
        setup.powerupRandomTimer -= _engine->time.deltaTime;
        if (setup.powerupRandomTimer >= 0) continue;

        const GameSetupComponent& first = _world->Get<GameSetupComponent>(gameFilter.First());
        const float min = first.powerupSpawnRateMin;
        const float max = first.powerupSpawnRateMax;
        // The timer starts at 0, so this is the level's first run: the first
        // carrier comes one whole interval into the level, not at once.
        if (!firstSpawn) {
            setup.powerupRandomTimer = _engine->random.Range(min, max);
            firstSpawn = true;
            continue;
        }

        // An eliminated player leaves the origin, so carriers still come, at (2, 0, 2).
        float x = 0, z = 0;
        for (Entity player : playerFilter) {
            const TransformRef transform = _world->Get<TransformComponent>(player).transform;
            if (!_engine->scene.Exists(transform)) continue;
            const Vec3 at = _engine->scene.WorldPosition(transform.object);
            x = at.x;
            z = at.z;
        }
        x = std::clamp(x + RandomFloat(x), -bound, bound);
        z = std::clamp(z + RandomFloat(z), -bound, bound);

        const auto k =
            static_cast<std::size_t>(_engine->random.Range(0, static_cast<int>(setup.powerupParents.size())));
        // The loader refuses levels with carriers and no carrier templates; a
        // scene built in code may lack them, and then the carrier is counted
        // but not made, so the rhythm and the draws stay the same.
        if (k < setup.powerupParents.size()) {
            const TemplateRef carrier = setup.powerupParents[k];
            _engine->Instantiate(carrier,
                                 {.position = {x, 0, z}, .rotation = _engine->scene.WorldRotation(carrier.object)});
            _engine->telemetry.Add("carriers");
            Sounds::PlayAt(*_engine, Sounds::kCarrierAppears, {x, 0, z}, false);
        }
        setup.powerupMaxCount -= 1;
        setup.powerupRandomTimer = _engine->random.Range(min, max);
    }
}

}  // namespace Ecs
