#include "game/systems/combat/ShotProjectileSystem.h"

#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

// In the unit's own frame: the shot leaves from its chest, not its feet.
const Vec3 kMuzzle{0, 0.2f, 0};

}  // namespace

void ShotProjectileSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    for (Entity unit : projectileFilter) {
        const UnitComponent& c = _world->Get<UnitComponent>(unit);
        const ShotProjectileEvent& event = _world->Get<ShotProjectileEvent>(unit);
        const TemplateRef shotTemplate = event.isMissed ? c.missShotObject : c.shotObject;
        const ObjectRef shooter = c.transform.object;
        if (scene.Exists(shotTemplate) && scene.Exists(shooter)) {
            // Made as the shooter's child so that, once it is an entity, it can
            // learn its crowd from the shooter before it is set free.
            const ObjectRef shot = _engine->Instantiate(shotTemplate, {.parent = shooter,
                                                                       .position = scene.WorldPosition(shooter),
                                                                       .rotation = Platform::IdentityRotation()});
            scene.SetLocalPosition(shot, kMuzzle);
            // The heading is fixed here; the shot never steers after a moving target.
            scene.LookAt(shot, event.direction);
            _engine->telemetry.Add("shots");
        }
        _world->Del<ShotProjectileEvent>(unit);
    }
}

}  // namespace Ecs
