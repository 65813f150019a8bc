#include "game/systems/powerups/UnitBoostSystem.h"

#include "game/systems/powerups/BoostMarks.h"
#include "platform/scene/Engine.h"

namespace Ecs {

void UnitBoostSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    for (Entity leader : boostedFilter) {
        BoostedEvent& boost = _world->Get<BoostedEvent>(leader);
        if (boost.isSwordBoost) continue;
        UnitParentComponent& crowd = _world->Get<UnitParentComponent>(leader);

        // A crowd already boosted (a renewed pick-up, or a dash turned into a
        // speed boost) keeps the speed it has: only a fresh start raises it.
        if (!crowd.isBoosted) {
            ShowSpeedMarks(scene, crowd.transform, true);
            crowd.speed = crowd.boostedSpeed;
            crowd.isBoosted = true;
            _engine->telemetry.Add("boosts");
            _engine->telemetry.Add("boost.speed");
            PlayBoostSound(*_world, *_engine, leader, crowd.transform, Sounds::kBoostStart);
            continue;
        }
        boost.timer -= _engine->time.deltaTime;
        if (!(boost.timer < 0)) continue;
        crowd.speed = crowd.savedStartSpeed;
        ShowSpeedMarks(scene, crowd.transform, false);
        crowd.isBoosted = false;
        PlayBoostSound(*_world, *_engine, leader, crowd.transform, Sounds::kBoostEnd);
        _world->Del<BoostedEvent>(leader);
    }
}

}  // namespace Ecs
