#include "game/systems/setup/UnitInitSystem.h"

#include "game/systems/setup/RunningBoosts.h"
#include "game/behaviours/UnitController.h"
#include "platform/scene/Engine.h"

namespace Ecs {

void UnitInitSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    for (Entity unit : unitFilter) {
        UnitComponent& c = _world->Get<UnitComponent>(unit);
        // Fixed for the unit's life; the first hop or attack comes one period in.
        const float period = _engine->random.Range(0.3f, 0.8f);
        c.timer = period;
        c.time = period;

        auto* controller = scene.Exists(c.sceneObject) ? _engine->GetBehaviour<UnitController>(c.sceneObject) : nullptr;
        if (controller) {
            controller->_entity = unit;
            c.unitController = controller->self();
            c.parentEntity = controller->_parentEntity;
        }

        // Units placed with their leader know no crowd yet: the crowd's own
        // initialisation links them later in this run. Only recruits come with one.
        UnitParentComponent* crowd = controller && _world->IsAlive(c.parentEntity)
                                         ? _world->TryGet<UnitParentComponent>(c.parentEntity)
                                         : nullptr;
        if (crowd) {
            const RunningBoosts boosts{.speed = _world->Has<BoostedEvent>(c.parentEntity),
                                       .shield = _world->Has<ShieldEvent>(c.parentEntity),
                                       .doubleDamage = _world->Has<DamageEvent>(c.parentEntity)};
            c.playerId = crowd->playerId;
            controller->playerId = crowd->playerId;
            // A recruit faces the way its crowd is heading.
            if (crowd->direction.x < 0 && scene.Exists(c.transform)) {
                Vec3 scale = scene.LocalScale(c.transform.object);
                scale.x = -scale.x;
                scene.SetLocalScale(c.transform.object, scale);
            }
            boosts.ShowOn(*_world, scene, unit, c.transform.object);
            crowd->entities.push_back(unit);
        }
        _world->Del<NewObjectEvent>(unit);
    }
}

}  // namespace Ecs
