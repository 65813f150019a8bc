#include "game/systems/hud/FXSystem.h"

#include "platform/scene/Engine.h"

namespace Ecs {

void FXSystem::Run() {
    const float dt = _engine->time.deltaTime;
    for (Entity e : fxFilter) {
        FXComponent& fx = _world->Get<FXComponent>(e);
        fx.lifetime -= dt;
        // Exactly zero keeps the effect one more frame.
        if (fx.lifetime < 0) {
            _engine->Destroy(fx.sceneObject);  // a no-op when its own timer already took it
            _world->Destroy(e);
        }
    }
}

}  // namespace Ecs
