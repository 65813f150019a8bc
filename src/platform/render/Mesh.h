// Triangle meshes built in code: flat-shaded low-poly parts, each face with
// its own vertices so it keeps its own normal and colour.
//
// Faces wind counter-clockwise seen from outside (the cross product of the
// first two edges points out of the shape).
//
// Use: a shape's builder makes a MeshBuilder over an empty Mesh, places parts
// with Push and Pop, and adds faces, boxes, cylinders and the like with a Paint
// each. Meshes are built once, when the shapes are first needed. Not here:
// which shapes exist (Shapes.h) or uploading them (gl/GlRenderer.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Math.h"

namespace Platform::Render {

struct Vertex {
    Vec3 position{0, 0, 0};
    Vec3 normal{0, 1, 0};
    std::uint8_t color[4] = {255, 255, 255, 255};
    std::uint8_t tint = 0;  // 255: the surface takes the wearer's colour; less mixes it with `color`
    std::uint8_t glow = 0;  // 255: lit from within, ignores the light
    std::uint8_t pad[2] = {0, 0};
};
static_assert(sizeof(Vertex) == 32, "the vertex layout is shared with the shaders");

struct Bounds {
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};
    bool empty = true;

    void Add(Vec3 p);
    Vec3 Center() const { return (min + max) * 0.5f; }
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    std::size_t Triangles() const { return indices.size() / 3; }
    Bounds ComputeBounds() const;
};

// How a part is painted: a fixed colour, or the wearer's colour, and how much it glows.
struct Paint {
    Color32 color{255, 255, 255, 255};
    float tint = 0;  // 0 to 1: how much of the wearer's colour replaces `color` (over black: a darker shade of it)
    float glow = 0;  // 0 to 1
};

// Appends parts to a mesh through a current placement, so a part can be
// modelled about its own origin and then put where it belongs.
class MeshBuilder {
public:
    explicit MeshBuilder(Mesh& out) : out_(out) {}

    // Parts added from now on are placed by `m` (after any earlier placement).
    void Push(const Mat4& m);
    void Pop();

    // A flat polygon (convex, in order) with one normal.
    void Face(std::span<const Vec3> corners, const Paint& paint);
    // The same with a paint per corner, blended across the face.
    void Face(std::span<const Vec3> corners, std::span<const Paint> paints);
    void Triangle(Vec3 a, Vec3 b, Vec3 c, const Paint& paint);
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Paint& paint);
    // An axis-aligned box from its two corners; `top` paints the +y face when given.
    void Box(Vec3 min, Vec3 max, const Paint& paint, const Paint* top = nullptr);
    // A frustum along +y from y0 (radius r0) to y1 (radius r1), capped; a radius of 0 makes a cone.
    void Cylinder(float r0, float r1, float y0, float y1, int sides, const Paint& paint, const Paint* caps = nullptr);
    // A faceted ball.
    void Sphere(Vec3 center, float radius, int rings, int sides, const Paint& paint);
    // A flat outline (x, y) extruded along z from -depth/2 to depth/2. Either
    // winding; concave outlines are fine, holes are not.
    void Extrude(std::span<const Vec2> outline, float depth, const Paint& face, const Paint& side);
    // A band along an arc in the x-y plane: centre radius, width across, depth along z, from a0 to a1 (degrees).
    void Arc(float radius, float width, float depth, float a0, float a1, int segments, const Paint& paint);

private:
    Vec3 Place(Vec3 p) const;
    Vec3 PlaceNormal(Vec3 n) const;
    bool Mirrored() const;

    Mesh& out_;
    std::vector<Mat4> stack_{Mat4(1.0f)};
};

// Triangles of a simple polygon (counter-clockwise), as index triples into it.
std::vector<std::uint32_t> TriangulatePolygon(std::span<const Vec2> outline);

}  // namespace Platform::Render
