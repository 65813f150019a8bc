#include "game/systems/movement/CameraFollowSystem.h"

#include <algorithm>
#include <optional>

#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

constexpr float kTopSpeed = 1.5f;  // world units per second, in 3-D

// World units of height per child of the leader (its units and child 0).
std::optional<float> HeightPerChild(int unitType) {
    switch (unitType) {
        case kSword: return 0.06f;
        case kArcher: return 0.11f;
        case kWizard: return 0.08f;
        default: return std::nullopt;
    }
}

Vec3 MoveTowards(Vec3 from, Vec3 to, float maxStep) {
    const Vec3 delta = to - from;
    const float distance = glm::length(delta);
    if (distance == 0 || distance <= maxStep) return to;
    return from + delta / distance * maxStep;
}

}  // namespace

void CameraFollowSystem::Run() {
    UpdateHeight();

    Platform::Scene& scene = _engine->scene;
    const float dt = _engine->time.deltaTime;
    // A long frame eases the height all the way, never past it.
    const float t = std::clamp(dt, 0.0f, 1.0f);
    for (Entity cameraParent : cameraParentFilter) {
        const ObjectRef rig = _world->Get<CameraParentComponent>(cameraParent).transform.object;
        if (!scene.Exists(rig)) continue;
        const Vec3 p = scene.WorldPosition(rig);
        // Once the player's crowd is gone the rig stays where it last was.
        for (Entity player : playerFilter) {
            const ObjectRef leader = _world->Get<TransformComponent>(player).transform.object;
            if (!scene.Exists(leader)) continue;
            const Vec3 q = scene.WorldPosition(leader);
            // x and z aim straight at the leader; only the height eases.
            const Vec3 height(0, p.y, 0);
            camPos = q + (height + (offset - height) * t);
            // With several player crowds the last one wins.
            scene.SetWorldPosition(rig, MoveTowards(p, camPos, kTopSpeed * dt));
        }
    }
}

void CameraFollowSystem::UpdateHeight() {
    Platform::Scene& scene = _engine->scene;
    for (Entity count : cameraCountFilter) {
        // The event's own count is not used: the leader's children are the truth
        // at the time the camera gets round to it.
        const Entity player = playerFilter.First();
        if (!player.IsNull()) {
            const ObjectRef leader = _world->Get<TransformComponent>(player).transform.object;
            const std::optional<float> perChild = HeightPerChild(_world->Get<UnitParentComponent>(player).unitType);
            if (perChild && scene.Exists(leader))
                offset = Vec3(0, 1, 0) * (static_cast<float>(scene.ChildCount(leader)) * *perChild);
        }
        _world->Del<CameraCountEvent>(count);
    }
}

}  // namespace Ecs
