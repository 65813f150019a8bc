#include "game/systems/CrowdPlaces.h"

#include <limits>
#include <stdexcept>

namespace Ecs {

void CrowdPlaces::Read(Platform::EcsFilter& filter, Platform::EcsWorld& world, const Platform::Scene& scene) {
    crowds.clear();
    leaders.clear();
    places.clear();
    ids.clear();
    gone.clear();
    for (Entity crowd : filter) {
        const ObjectRef leader = world.Get<TransformComponent>(crowd).transform.object;
        const bool exists = scene.Exists(leader);
        if (!exists) gone.push_back(std::uint32_t(crowds.size()));
        crowds.push_back(crowd);
        leaders.push_back(leader);
        places.push_back(exists ? scene.WorldPosition(leader) : Vec3(std::numeric_limits<float>::quiet_NaN()));
        ids.push_back(world.Get<UnitParentComponent>(crowd).playerId);
    }
}

void CrowdPlaces::ThrowGone(std::uint32_t i, const Platform::Scene& scene) const {
    scene.WorldPosition(leaders[i]);
    throw std::logic_error("a crowd's leader object is gone");
}

}  // namespace Ecs
