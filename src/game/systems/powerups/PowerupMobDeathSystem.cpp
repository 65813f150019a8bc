#include "game/systems/powerups/PowerupMobDeathSystem.h"

#include "game/behaviours/NeutralPowerupController.h"
#include "game/frame/GameSounds.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

// Above the carrier's feet, so the pick-up does not sink into the ground.
constexpr float kDropHeight = 0.2f;

}  // namespace

void PowerupMobDeathSystem::Run() {
    for (Entity carrier : deathFilter) {
        const GameSetupComponent& setup = _world->Get<GameSetupComponent>(gameFilter.First());
        Platform::Scene& scene = _engine->scene;
        const TransformRef transform = _world->Get<TransformComponent>(carrier).transform;
        const Vec3 at = scene.Exists(transform) ? scene.WorldPosition(transform.object) : Vec3{0, 0, 0};

        const auto k =
            static_cast<std::size_t>(_engine->random.Range(0, static_cast<int>(setup.powerupObjects.size())));
        _engine->telemetry.Add("carriersKilled");
        Sounds::PlayAt(*_engine, Sounds::kDeath, at, false);
        // As for carriers: only a scene built in code can list no pick-ups, and then nothing drops.
        if (k < setup.powerupObjects.size()) {
            const TemplateRef pickup = setup.powerupObjects[k];
            _engine->Instantiate(
                pickup, {.position = at + Vec3{0, kDropHeight, 0}, .rotation = scene.WorldRotation(pickup.object)});
            _engine->telemetry.Add("pickups");
            _engine->telemetry.Add("pickup." + scene.Get(pickup.object).tag);
        }

        const ObjectRef object = _world->Get<NeutralTag>(carrier).sceneObject;
        if (scene.Exists(object))
            if (auto* controller = _engine->GetBehaviour<NeutralPowerupController>(object)) controller->Die();
        // The death event goes with the entity: the carrier is handled once.
        _world->Destroy(carrier);
    }
}

}  // namespace Ecs
