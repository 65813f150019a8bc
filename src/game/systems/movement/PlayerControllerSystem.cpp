#include "game/systems/movement/PlayerControllerSystem.h"

#include "game/systems/movement/CrowdHeading.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

constexpr float kZeroDrag = 1e-10f;   // squared length under which a drag is no drag
constexpr float kLookAhead = 0.05f;   // world units probed ahead of the leader
constexpr float kArenaFactor = 1.3f;  // the player's circle is this many times the arena size

}  // namespace

void PlayerControllerSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    const Platform::PointerState& pointer = _engine->pointer;
    for (Entity leader : playerFilter) {
        UnitParentComponent& crowd = _world->Get<UnitParentComponent>(leader);
        const ObjectRef self = _world->Get<TransformComponent>(leader).transform.object;
        const float x = pointer.position.x;
        const float y = pointer.position.y;

        if (pointer.downThisFrame) {
            // A press only sets where the drag is measured from: the crowd keeps its heading.
            startTouchPos = Vec3(x, 0, y);
            _world->Get<PlayerTag>(leader).startTouchPos = startTouchPos;
        } else if (pointer.held) {
            // Measured from the press, not from the last frame: a finger held still
            // away from the anchor keeps the heading.
            const float dx = x - startTouchPos.x;
            const float dy = y - startTouchPos.z;
            const Vec3 drag(dx, 0 - startTouchPos.y, dy);
            const Vec3 unit = NormalizedHeading(drag);
            // Back on the anchor the drag points nowhere: keep the heading the finger gave.
            if (glm::dot(unit, unit) >= kZeroDrag) {
                FaceHeading(scene, crowd, self, dx);
                crowd.direction = drag;
            }
        }

        // The crowd goes on along its heading whether the finger is down or not;
        // only the direction counts, not how far the finger went.
        const Vec3 heading = NormalizedHeading(crowd.direction);
        const Vec3 ahead = scene.WorldPosition(self) + heading * kLookAhead;
        if (glm::length(ahead) >= crowd.bounds * kArenaFactor) {
            // Bounce: the crowd turns back at the edge without stepping over it.
            crowd.direction = -crowd.direction;
            continue;
        }
        scene.Translate(self, heading * crowd.speed * _engine->time.deltaTime, Platform::Space::Self);
    }
}

}  // namespace Ecs
