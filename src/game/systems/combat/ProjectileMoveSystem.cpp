#include "game/systems/combat/ProjectileMoveSystem.h"

#include "platform/scene/Engine.h"

namespace Ecs {

void ProjectileMoveSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    const float dt = _engine->time.deltaTime;
    for (Entity projectile : projectileFilter) {
        ProjectileComponent& p = _world->Get<ProjectileComponent>(projectile);
        const ObjectRef shot = p.transform.object;
        // Checked before moving, so a shot made with no flight time never moves.
        if (p.lifeTime <= 0) {
            _engine->Destroy(shot);
            _world->Destroy(projectile);
            continue;
        }
        // Along its own forward axis: past the aim point, on, until its time is up.
        if (scene.Exists(shot)) scene.Translate(shot, Vec3(0, 0, p.speed * dt), Platform::Space::Self);
        p.lifeTime -= dt;
    }
}

}  // namespace Ecs
