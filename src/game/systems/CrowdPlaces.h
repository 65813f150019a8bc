// Where every crowd of a filter stands, read once, in filter order, for a rule
// that sets crowd against crowd and puts the leaders on a grid. A leader whose
// object is gone has no place: the walk over every crowd would throw on
// reaching it, and so does ThrowGone, with the scene's own message.
#pragma once

#include <cstdint>
#include <vector>

#include "game/components/Records.h"
#include "platform/ecs/EcsFilter.h"
#include "platform/ecs/EcsWorld.h"
#include "platform/scene/Scene.h"

namespace Ecs {

struct CrowdPlaces {
    std::vector<Entity> crowds;
    std::vector<ObjectRef> leaders;   // TransformComponent's object
    std::vector<Vec3> places;         // the leader's world position; NaN when it is gone
    std::vector<int> ids;             // UnitParentComponent's playerId
    std::vector<std::uint32_t> gone;  // the crowds whose leader object no longer exists, in order

    // Every member of `filter`, which must hold UnitParentComponent and TransformComponent.
    void Read(Platform::EcsFilter& filter, Platform::EcsWorld& world, const Platform::Scene& scene);
    // Throws as reading the place of crowd i's leader does; i must be gone.
    [[noreturn]] void ThrowGone(std::uint32_t i, const Platform::Scene& scene) const;
};

}  // namespace Ecs
