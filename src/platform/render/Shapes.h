// The shapes a MeshRenderer can name: a library of low-poly meshes by name.
// The engine draws, measures and picks them; it holds no model of its own.
//
// Usage: the game adds each of its models once at start-up through
// ShapeLibrary::Edit().Add(shape), before the data loader checks each
// MeshRenderer's shape with IsKnownShape and before the first frame is built:
// with its mesh made, or with the MeshBuilder steps that make it, which the
// library runs when the shape is first read (a run that draws nothing, as the
// headless runner and the benchmarks, never builds the models). Everything
// else only reads it through Get(): FrameBuilder (shape ids for batches,
// shadows, scenery, facing icons, bounds for culling, low-detail stand-ins),
// Picking (bounds), GlRenderer
// (which uploads every mesh when it first draws, and again after shapes were
// added or replaced). Shapes draw in the order they were added; a shape's id is
// its place in that order and never changes.
//
// Models stand on y = 0 and face +x (the right of the screen with the game's
// camera): that is what AnimationPose moves. A shape with a halo is turned to
// face the camera instead, its own +y towards the eye and +z up the screen.
#pragma once

#include <cstdint>
#include <functional>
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
    Bounds bounds;  // of the mesh, in its own space (measured when added, or when built)
    // Adds the shape's parts to `mesh` when it is first read through the library.
    std::function<void(MeshBuilder&)> build;
    float shadow = 0;               // radius of the soft shadow under it; 0: none
    bool scenery = false;           // big and only for show: left out when right in front of the camera
    Strike strike = Strike::Lunge;  // how it looks when it attacks
    // Alpha above 0: turned to face the camera wherever its object points, with a
    // soft light of this colour behind it (an icon that must never be seen edge-on).
    Color32 halo{0, 0, 0, 0};
    // The shape drawn in its place (by name; none: always this one) where the
    // ball round its bounds stands less than `lowDetailBelow` of the view's
    // height tall: fewer triangles that look the same from that far.
    std::string lowDetail;
    float lowDetailBelow = 0;
};

class ShapeLibrary {
public:
    // The one library, empty until the game fills it.
    static const ShapeLibrary& Get();
    static ShapeLibrary& Edit();

    // Files `shape` under its name with its bounds measured from its mesh (a
    // shape with `build` is measured when it is built). A name already there
    // is replaced in place and keeps its id.
    ShapeId Add(Shape shape);

    ShapeId Find(std::string_view name) const;
    const std::string& NameOf(ShapeId id) const { return shapes_[id].name; }
    // Reading a shape builds its mesh if it has not been built yet; read the
    // library from the thread that runs the scene.
    const Shape& operator[](ShapeId id) const {
        Shape& shape = shapes_[id];
        if (shape.build) Build(shape);
        return shape;
    }
    // Calls `look` with the shape, its mesh built for the call alone if it was
    // not built yet: what reads a mesh once (the data's checks of the grounds)
    // leaves nothing behind for a run that never draws it.
    void Look(ShapeId id, const std::function<void(const Shape&)>& look) const;
    std::size_t Count() const { return shapes_.size(); }
    const std::vector<Shape>& All() const;
    // Goes up with every Add: a copy made at another generation is out of date.
    std::uint32_t Generation() const { return generation_; }

private:
    ShapeLibrary() = default;
    static void Build(Shape& shape);
    mutable std::vector<Shape> shapes_;  // mutable: built as they are first read
    std::uint32_t generation_ = 0;
};

inline bool IsKnownShape(std::string_view name) { return ShapeLibrary::Get().Find(name) != kNoShape; }

}  // namespace Platform::Render
