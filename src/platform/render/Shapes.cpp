#include "platform/render/Shapes.h"

#include <stdexcept>

namespace Platform::Render {

ShapeLibrary& ShapeLibrary::Edit() {
    static ShapeLibrary library;
    return library;
}

const ShapeLibrary& ShapeLibrary::Get() { return Edit(); }

ShapeId ShapeLibrary::Add(Shape shape) {
    shape.bounds = shape.mesh.ComputeBounds();
    ++generation_;
    if (const ShapeId id = Find(shape.name); id != kNoShape) {
        shapes_[id] = std::move(shape);
        return id;
    }
    if (shapes_.size() >= kNoShape) throw std::length_error("ShapeLibrary::Add: no ids left for " + shape.name);
    shapes_.push_back(std::move(shape));
    return static_cast<ShapeId>(shapes_.size() - 1);
}

ShapeId ShapeLibrary::Find(std::string_view name) const {
    for (std::size_t i = 0; i < shapes_.size(); ++i)
        if (shapes_[i].name == name) return static_cast<ShapeId>(i);
    return kNoShape;
}

}  // namespace Platform::Render
