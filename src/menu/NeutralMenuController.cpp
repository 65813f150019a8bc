/*
 * Moves its object a little each fixed step, pulls it back into the box, then decides whether the
 * next step needs a new direction.
 */
#include "menu/NeutralMenuController.h"

#include <algorithm>

#include "platform/scene/Engine.h"

namespace Ecs {

void NeutralMenuController::FixedUpdate() {
    Platform::Engine& e = engine();
    Platform::Scene& scene = e.scene;
    const float dt = e.time.fixedDeltaTime;
    timer -= dt;

    // Random directions differ in length, so dividing by it keeps the pace at speed; the zero
    // starting direction gives no movement instead of a division by zero.
    const float length = glm::length(direction);
    const Vec3 unit = length > 0.00001f ? direction / length : Vec3(0);
    scene.Translate(_transform.object, unit * speed * dt, Platform::Space::Self);

    const Vec3 p = scene.WorldPosition(_transform.object);
    const Vec3 clamped(std::clamp(p.x, boundXmin, boundXmax), p.y, std::clamp(p.z, boundZmin, boundZmax));
    scene.SetWorldPosition(_transform.object, clamped);

    // Tests p, the position before clamping, because the clamped one is never outside.
    const bool outside = p.x < boundXmin || p.x > boundXmax || p.z < boundZmin || p.z > boundZmax;
    if (outside || timer <= 0) {
        timer = e.random.Range(3.0f, 6.0f);
        const float x = e.random.Range(-1.0f, 1.0f);
        const float z = e.random.Range(-1.0f, 1.0f);
        direction = Vec3(x, 0, z);
    }
}

}  // namespace Ecs
