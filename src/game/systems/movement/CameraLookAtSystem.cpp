#include "game/systems/movement/CameraLookAtSystem.h"

#include "platform/scene/Engine.h"

namespace Ecs {

void CameraLookAtSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    for (Entity camera : cameraFilter) {
        const ObjectRef eye = _world->Get<CameraComponent>(camera).transform.object;
        if (!scene.Exists(eye)) continue;
        // With several player crowds the last one wins; with none the camera
        // keeps its last orientation.
        for (Entity player : playerFilter) {
            const ObjectRef leader = _world->Get<TransformComponent>(player).transform.object;
            if (scene.Exists(leader)) scene.LookAt(eye, scene.WorldPosition(leader), Vec3(0, 1, 0));
        }
        // The battle is heard from the camera: its right is the screen's right.
        _engine->audio().SetListener(scene.WorldPosition(eye), scene.WorldRotation(eye) * Vec3(1, 0, 0));
    }
}

}  // namespace Ecs
