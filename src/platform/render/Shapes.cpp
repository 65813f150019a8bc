/*
 * Keeps the shapes in one vector whose index is the shape's id, and puts off building a mesh until
 * it is read. Add files or replaces an entry, while All and Look run pending build steps through
 * Build.
 */
#include "platform/render/Shapes.h"

#include <stdexcept>

namespace Platform::Render {

ShapeLibrary& ShapeLibrary::Edit() {
    static ShapeLibrary library;
    return library;
}

const ShapeLibrary& ShapeLibrary::Get() { return Edit(); }

ShapeId ShapeLibrary::Add(Shape shape) {
    if (!shape.build) shape.bounds = shape.mesh.ComputeBounds();
    ++generation_;
    // Overwriting in place keeps ids held elsewhere valid.
    if (const ShapeId id = Find(shape.name); id != kNoShape) {
        shapes_[id] = std::move(shape);
        return id;
    }
    // The highest id is reserved for kNoShape, so the last usable one is 0xFFFE.
    if (shapes_.size() >= kNoShape) throw std::length_error("ShapeLibrary::Add: no ids left for " + shape.name);
    shapes_.push_back(std::move(shape));
    return static_cast<ShapeId>(shapes_.size() - 1);
}

const std::vector<Shape>& ShapeLibrary::All() const {
    for (Shape& shape : shapes_)
        if (shape.build) Build(shape);
    return shapes_;
}

void ShapeLibrary::Look(ShapeId id, const std::function<void(const Shape&)>& look) const {
    const Shape& shape = shapes_[id];
    if (!shape.build) return look(shape);
    // Building a copy leaves the stored shape unbuilt.
    Shape built = shape;
    Build(built);
    look(built);
}

void ShapeLibrary::Build(Shape& shape) {
    MeshBuilder builder(shape.mesh);
    shape.build(builder);
    // Kept for the whole run (and for every new graphics context): the
    // builder's doubling would leave a quarter of it spare.
    shape.mesh.vertices.shrink_to_fit();
    shape.mesh.indices.shrink_to_fit();
    shape.bounds = shape.mesh.ComputeBounds();
    // An empty `build` marks the mesh as finished; otherwise the next read would append the parts
    // again.
    shape.build = nullptr;
}

ShapeId ShapeLibrary::Find(std::string_view name) const {
    for (std::size_t i = 0; i < shapes_.size(); ++i)
        if (shapes_[i].name == name) return static_cast<ShapeId>(i);
    return kNoShape;
}

}  // namespace Platform::Render
