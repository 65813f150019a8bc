#include "game/systems/setup/ProjectileInitSystem.h"

#include "game/behaviours/UnitController.h"
#include "platform/scene/Engine.h"

namespace Ecs {

void ProjectileInitSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    // Projectiles keep NewObjectEvent for their whole flight; once detached they
    // have no parent and every later run passes them by.
    for (Entity projectile : projectileFilter) {
        const ObjectRef shot = _world->Get<ProjectileComponent>(projectile).transform.object;
        if (!scene.Exists(shot)) continue;
        const ObjectRef shooter = scene.Parent(shot);
        if (shooter.IsNull()) continue;
        // A shot is made as a child of the unit that fires it.
        if (auto* unit = _engine->GetBehaviour<UnitController>(shooter))
            _world->Get<ProjectileComponent>(projectile).playerId = unit->playerId;
        scene.Detach(shot);
    }
}

}  // namespace Ecs
