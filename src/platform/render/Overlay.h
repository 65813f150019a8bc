// What a frame shows beyond the scene itself: looks that the game's state
// asks for but that no scene object carries (a struck soldier's flash, a
// recruit's pop, a boost's ring running down). The game fills one per frame
// from its records; the frame builder only reads it, so nothing here can move
// an object or change what the simulation sees.
//
// Use: the view of a match clears one Overlay each frame, fills objects and
// rings from the game's records, and passes it to FrameBuilder::Build. An
// object without an entry is drawn as it is. Not here: deciding what to flash
// or ring (that view), or anything stored in the scene.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/Handles.h"
#include "platform/Math.h"

namespace Platform::Render {

struct ObjectRefHash {
    std::size_t operator()(const ObjectRef& r) const {
        return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(r.generation) << 32) | r.index);
    }
};

// How an object and everything below it is drawn this frame.
struct ObjectLook {
    float flash = 0;  // 0..1: how far its shapes turn to a bright white
    float scale = 1;  // drawn size, about the object's own origin
};

// A ring flat on the ground, drawn clockwise from its far side; the part of
// the circle that `left` does not cover shows as a faint track.
struct OverlayRing {
    Vec3 center{0, 0, 0};
    float radius = 0.3f;  // world units, to the middle of the band
    float width = 0.05f;  // world units across the band
    float left = 1;       // 0..1 of the circle still lit
    Color color{1, 1, 1, 1};
};

struct Overlay {
    std::unordered_map<ObjectRef, ObjectLook, ObjectRefHash> objects;
    std::vector<OverlayRing> rings;

    void Clear() {
        objects.clear();
        rings.clear();
    }
    const ObjectLook* Find(ObjectRef ref) const {
        const auto it = objects.find(ref);
        return it == objects.end() ? nullptr : &it->second;
    }
};

}  // namespace Platform::Render
