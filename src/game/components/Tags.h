// Kinds of crowd leaders and neutrals.
#pragma once

#include "game/components/RecordTypes.h"

namespace Ecs {

struct PlayerTag {
    ObjectRef sceneObject;
    Vec3 startTouchPos{0, 0, 0};  // pointer (x, 0, y) at the start of the current drag, pixels
};
THRONG_REFLECT(PlayerTag, sceneObject, startTouchPos)

struct EnemyTag {
    ObjectRef sceneObject;
};
THRONG_REFLECT(EnemyTag, sceneObject)

// A recruitable neutral, or a power-up carrier when it also has HealthComponent.
struct NeutralTag {
    ObjectRef sceneObject;
    float speed = 0;          // walking speed, world units per second
    float time = 0;           // seconds left on the current heading
    Vec3 direction{0, 0, 0};  // heading, y = 0
};
THRONG_REFLECT(NeutralTag, sceneObject, speed, time, direction)

}  // namespace Ecs
