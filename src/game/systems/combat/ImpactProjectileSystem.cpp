/*
 * Each matched projectile leaves its effect at the shot's world position, which must be read
 * before the shot is destroyed.
 */
#include "game/systems/combat/ImpactProjectileSystem.h"

#include "platform/scene/Engine.h"

namespace Ecs {

void ImpactProjectileSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    for (Entity projectile : projectileFilter) {
        const ProjectileComponent& p = _world->Get<ProjectileComponent>(projectile);
        const ObjectRef shot = p.transform.object;
        if (scene.Exists(shot)) {
            // Upright and free, so it stays where the projectile burst.
            if (scene.Exists(p.impactEffect))
                _engine->Instantiate(p.impactEffect, {.position = scene.WorldPosition(shot)});
            _engine->Destroy(shot);
        }
        // Outside the check above, so a projectile whose object is already gone still loses its
        // entity.
        _world->Destroy(projectile);
    }
}

}  // namespace Ecs
