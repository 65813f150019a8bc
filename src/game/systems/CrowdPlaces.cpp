#include "game/systems/CrowdPlaces.h"

#include "game/systems/Prefetch.h"

#include <limits>
#include <stdexcept>

namespace Ecs {

void CrowdPlaces::Read(Platform::EcsFilter& filter, Platform::EcsWorld& world, const Platform::Scene& scene) {
    crowds.clear();
    leaders.clear();
    places.clear();
    ids.clear();
    gone.clear();
    // Each crowd's records and leader lie apart in memory, so each is asked
    // for some crowds ahead of its reading: the records first, then, from the
    // transforms they name, the leaders.
    auto& transforms = world.Pool<TransformComponent>();
    auto& parents = world.Pool<UnitParentComponent>();
    for (Entity crowd : filter) crowds.push_back(crowd);
    const std::size_t count = crowds.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            PrefetchRecord(transforms.At(crowds[i + kAhead].index));
            __builtin_prefetch(&parents.At(crowds[i + kAhead].index).playerId);
        }
        leaders.push_back(world.Get<TransformComponent>(crowds[i]).transform.object);
        ids.push_back(world.Get<UnitParentComponent>(crowds[i]).playerId);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) PrefetchObject(scene, leaders[i + kAhead]);
        const bool exists = scene.Exists(leaders[i]);
        if (!exists) gone.push_back(std::uint32_t(i));
        places.push_back(exists ? scene.WorldPosition(leaders[i]) : Vec3(std::numeric_limits<float>::quiet_NaN()));
    }
}

void CrowdPlaces::ThrowGone(std::uint32_t i, const Platform::Scene& scene) const {
    scene.WorldPosition(leaders[i]);
    throw std::logic_error("a crowd's leader object is gone");
}

}  // namespace Ecs
