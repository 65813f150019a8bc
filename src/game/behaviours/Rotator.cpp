/*
 * Scales the turn by frame time: at speed 30, a 0.02 s frame turns 0.6 degrees.
 */
#include "game/behaviours/Rotator.h"

#include "platform/scene/Engine.h"

namespace Ecs {

void Rotator::Update() {
    Platform::Engine& e = engine();
    e.scene.Rotate(object(), Platform::Vec3(0, 0, 1), speed * e.time.deltaTime, Platform::Space::Self);
}

}  // namespace Ecs
