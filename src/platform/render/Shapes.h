// The shapes a MeshRenderer can name: low-poly models generated in code.
//
// Models stand on y = 0 and face +x (the right of the screen with the game's
// camera); a unit's model is about 0.25 world units tall. Pick-up coins are
// the exception: centred on their object, whose z axis is up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/render/Pose.h"

namespace Platform::Render {

using ShapeId = std::uint16_t;
inline constexpr ShapeId kNoShape = 0xFFFF;

struct Shape {
    std::string name;
    Mesh mesh;
    Bounds bounds;        // of the mesh, in its own space
    float shadow = 0;     // radius of the soft shadow under it; 0: none
    bool scenery = false; // big and only for show: left out when right in front of the camera
    Strike strike = Strike::Lunge;  // how it looks when it attacks
    // Alpha above 0: turned to face the camera wherever its object points, with a
    // soft light of this colour behind it (an icon that must never be seen edge-on).
    Color32 halo{0, 0, 0, 0};
};

class ShapeLibrary {
public:
    // Built once, on first use.
    static const ShapeLibrary& Get();

    ShapeId Find(std::string_view name) const;
    const Shape& operator[](ShapeId id) const { return shapes_[id]; }
    std::size_t Count() const { return shapes_.size(); }
    const std::vector<Shape>& All() const { return shapes_; }

private:
    ShapeLibrary();
    std::vector<Shape> shapes_;
};

inline bool IsKnownShape(std::string_view name) { return ShapeLibrary::Get().Find(name) != kNoShape; }

}  // namespace Platform::Render
