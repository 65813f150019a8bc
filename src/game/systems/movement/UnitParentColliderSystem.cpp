#include "game/systems/movement/UnitParentColliderSystem.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

constexpr int kCirclePoints = 45;  // one every 8 degrees, all the way round
constexpr float kCircleStepDegrees = 8;
constexpr float kCircleHeight = 0.02f;  // just above the ground, so it never flickers into it
// Units per world unit of radius; both reach past the ring (N / 40), so the
// units standing on it are inside them.
constexpr float kUnitsPerCapsuleRadius = 18;
constexpr float kUnitsPerTriggerRadius = 29;

// Roughly how far the type's units reach from the ring: swords close in, archers farthest out.
std::optional<float> CircleRadius(int unitType, float units) {
    switch (unitType) {
        case kSword: return units / 39 + 0.4f;
        case kArcher: return 0.018f * units + 1.07f;
        case kWizard: return 0.018f * units + 0.75f;
        default: return std::nullopt;
    }
}

}  // namespace

void UnitParentColliderSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    for (Entity crowd : unitParentFilter) {
        const UnitParentComponent& parent = _world->Get<UnitParentComponent>(crowd);
        if (!scene.Exists(parent.transform)) continue;
        // Child 0 of a leader is not a unit.
        const float units = static_cast<float>(static_cast<int>(scene.ChildCount(parent.transform.object)) - 1);
        const ColliderComponent& colliders = _world->Get<ColliderComponent>(crowd);
        Platform::SceneObject* body =
            scene.Exists(colliders.collider) ? &scene.Get(colliders.collider.object) : nullptr;

        // A type without a circle of its own draws nothing: all points collapse on the leader.
        std::vector<Vec3> points(kCirclePoints, Vec3(0, 0, 0));
        if (const std::optional<float> radius = CircleRadius(parent.unitType, units)) {
            if (body && body->capsule()) body->capsule()->radius = units / kUnitsPerCapsuleRadius;
            for (int k = 0; k < kCirclePoints; ++k) {
                const float d = kCircleStepDegrees * static_cast<float>(k) * std::numbers::pi_v<float> / 180;
                points[static_cast<std::size_t>(k)] = Vec3(*radius * std::cos(d), kCircleHeight, *radius * std::sin(d));
            }
        }
        if (scene.Exists(colliders.lineRenderer))
            if (auto* line = scene.Get(colliders.lineRenderer.object).line()) line->points = std::move(points);

        if (scene.Exists(colliders.trigger))
            if (auto* sphere = scene.Get(colliders.trigger.object).sphere())
                sphere->radius = units / kUnitsPerTriggerRadius;
        // UnitsChangedEvent stays: the layout that follows consumes it.
    }
}

}  // namespace Ecs
