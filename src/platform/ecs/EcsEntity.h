// Entity handles: an index, a generation and the owning world.
//
// Use: entities come from EcsWorld::NewEntity and are passed by value; IsAlive
// asks the owning world, IsNull is the "no entity" value. ToString is for error
// messages and logs. Not here: the entity's records (EcsWorld.h).
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

struct Entity {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    std::uint32_t world = 0;  // id of the owning world; 0 names no world

    // Alive while the world exists and has not been torn down, the generation
    // matches and the entity still exists.
    bool IsAlive() const;
    bool IsNull() const { return world == 0; }
    bool operator==(const Entity&) const = default;
    std::string ToString() const;
};

}  // namespace Platform
