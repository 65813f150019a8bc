// Many sphere casts against one layer in a row, each looking only at the
// colliders near its sweep: the layer's colliders are read once, at the first
// cast, and binned on a grid over the ground plane (x, z).
//
// Each cast gives exactly the hits, in the same order, that
// Physics::SphereCastAll on the layer gives at that moment, provided every
// change since the read that may reach one of the layer's colliders is
// announced with Changed: an object moved, turned, scaled, shown or hidden,
// re-parented, destroyed, moved off the layer, or its collider switched or
// resized. Objects made or announced (Engine::NoteNewParts) since, and a new
// frame, have the colliders read again at the next cast, as the physics looks
// up a layer again then.
//
// Use: a system that casts for many crowds in one run calls Start at the top
// of the run, announces what it moves or turns with Changed, and casts through
// SphereCastAll. Not here: casts against several layers at once, or changes
// noticed without being announced: anything the caller does not announce is
// taken to stand still.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Handles.h"
#include "platform/physics/Physics.h"

namespace Platform {

class LayerCasts {
public:
    // Casts from now on go against `layer` of `physics`; its colliders are read at the next cast.
    void Start(Physics& physics, std::string layer);

    // As Physics::SphereCastAll(origin, radius, direction, distance, layer), with the same failures.
    std::vector<Hit> SphereCastAll(Vec3 origin, float radius, Vec3 direction, float distance);

    // The object, or something below it, may have changed since the last cast.
    // Cheap for an object with none of the layer's colliders at or below it.
    void Changed(ObjectRef object);

    // How many colliders' objects the last cast looked at exactly (for the benchmarks and tests).
    std::size_t LastLookedAt() const { return lookedAt_; }

private:
    struct Member {
        ObjectRef object;
        std::uint8_t count = 0;  // live colliders, capsule first
        bool loose = false;      // re-read since the binning: found through loose_, not the cells
        WorldShape shapes[2];
        Aabb box;  // around both shapes; meaningful when count > 0
    };
    struct Link {
        std::uint32_t object;  // index of the member's object or one of its ancestors
        std::uint32_t member;
        bool operator<(const Link& o) const { return std::pair(object, member) < std::pair(o.object, o.member); }
    };

    void Read(const Aabb& firstSweep);
    void ReadMember(Member& m);
    void Bin(float cellSize);
    void LinkAncestors(std::uint32_t member, std::vector<Link>& into);
    void LinkAll();
    std::uint32_t Column(float x) const;
    std::uint32_t Row(float z) const;

    Physics* physics_ = nullptr;
    InternedLayer layer_;
    bool read_ = false;
    std::uint64_t frame_ = 0;    // the frame and the physics' announcement count at the read
    std::uint64_t version_ = 0;  // (Physics::trackedVersion_)

    std::vector<Member> members_;  // the layer's members, in creation order
    std::vector<Link> links_;      // sorted once a change first needs them
    bool linksSorted_ = false;
    std::vector<std::uint64_t> linked_;  // a bit per object index in links_: most changes reach no member
    std::vector<Link> lateLinks_;        // ancestors found by Changed since, unsorted
    std::vector<std::uint32_t> loose_;
    std::vector<std::uint32_t> wide_;  // members too big for the cells, tested at every cast

    float minX_ = 0, minZ_ = 0, cellSize_ = 1, inverseCell_ = 1;
    std::uint32_t columns_ = 1, rows_ = 1;
    std::vector<std::uint32_t> cellStart_;    // per cell, into cellMembers_; one more than the cells
    std::vector<std::uint32_t> cellMembers_;  // by cell, then by member

    std::vector<std::uint32_t> candidates_;
    std::size_t lookedAt_ = 0;
};

}  // namespace Platform
