#include "game/systems/setup/InitDelaySystem.h"

#include "platform/scene/Engine.h"

namespace Ecs {

void InitDelaySystem::Run() {
    if (doneSecond) return;
    timer -= _engine->time.deltaTime;
    // A first frame of 0.3 s or more ends the wait before any request goes out.
    if (timer <= 0.1f) {
        doneSecond = true;
        return;
    }
    // The timer starts below this mark, so the request goes out on the first run.
    if (timer <= 0.5f && !doneFirst) {
        doneFirst = true;
        for (Entity leader : unitParentFilter) _world->Get<UnitsChangedEvent>(leader).playerId = 0;
    }
}

}  // namespace Ecs
