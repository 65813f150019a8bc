// Heading helpers shared by everything that walks a crowd or a neutral.
#pragma once

#include "game/components/UnitParentComponent.h"
#include "platform/scene/Scene.h"

namespace Ecs {

// A heading no longer than this normalises to zero: the walker stands still.
inline constexpr float kNormalizeThreshold = 0.00001f;

inline Vec3 NormalizedHeading(Vec3 v) {
    const float length = glm::length(v);
    return length > kNormalizeThreshold ? v / length : Vec3(0, 0, 0);
}

// The units face the way the crowd goes: heading left, or straight up or down
// the screen, shows them mirrored; heading right shows them as authored.
inline void FaceHeading(Platform::Scene& scene, UnitParentComponent& crowd, ObjectRef leader, float horizontal) {
    const bool senseChanged = crowd.scaleSide ? horizontal > 0 : horizontal <= 0;
    if (!senseChanged) return;
    crowd.scaleSide = !crowd.scaleSide;
    for (std::size_t i = 0; i < scene.ChildCount(leader); ++i) {
        const ObjectRef child = scene.Child(leader, i);
        Vec3 scale = scene.LocalScale(child);
        scale.x = -scale.x;
        scene.SetLocalScale(child, scale);
    }
}

}  // namespace Ecs
