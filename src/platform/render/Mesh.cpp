/*
 * Turns solids and outlines into flat-shaded triangles appended to one mesh. The shape methods
 * work out corners in local space and pass them, directly or through Triangle and Quad, to the
 * single-paint Face, which alone adds vertices and indices. Face reads the top of the placement
 * stack, so a Push must come before the parts it should move. Extrude has TriangulatePolygon split
 * its outline first, and Arc is an outline handed to Extrude. Corner order matters throughout,
 * since normals and winding follow from it.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace Platform::Render {

namespace {

constexpr float kPi = 3.14159265358979f;

// The cast drops the fraction, so the added half rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Newell's normal: stays defined when corners repeat (the tip of a cone).
Vec3 NewellNormal(std::span<const Vec3> p) {
    // The sum over the edges is twice the face's area long: the unit square (0,0), (1,0), (1,1),
    // (0,1) in x-y gives (0, 0, 2). A repeated corner adds zero.
    Vec3 n(0);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec3& a = p[i];
        const Vec3& b = p[(i + 1) % p.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    const float length = glm::length(n);
    return length > 1e-12f ? n / length : Vec3(0, 1, 0);
}

float Cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // Expects a, b, c counter-clockwise; a point on an edge gives 0 and counts as inside.
    return Cross2(b - a, p - a) >= 0 && Cross2(c - b, p - b) >= 0 && Cross2(a - c, p - c) >= 0;
}

}  // namespace

void Bounds::Add(Vec3 p) {
    // The first point replaces both corners; merging it with the zero defaults would stretch the
    // box to the origin.
    if (empty) {
        min = max = p;
        empty = false;
        return;
    }
    min = glm::min(min, p);
    max = glm::max(max, p);
}

Bounds Mesh::ComputeBounds() const {
    Bounds b;
    for (const Vertex& v : vertices) b.Add(v.position);
    return b;
}

// The newest placement acts on a point first: after pushing a move by 5 along x and then a scale
// of 2, x = 1 lands at 2 + 5 = 7.
void MeshBuilder::Push(const Mat4& m) { stack_.push_back(stack_.back() * m); }

void MeshBuilder::Pop() {
    // The identity at the bottom stays, because Place and the others read back() without checking
    // for an empty stack.
    if (stack_.size() > 1) stack_.pop_back();
}

Vec3 MeshBuilder::Place(Vec3 p) const { return Vec3(stack_.back() * glm::vec4(p, 1.0f)); }

Vec3 MeshBuilder::PlaceNormal(Vec3 n) const {
    // The inverse transpose keeps normals square to their faces under uneven scaling: stretching x
    // by 2 turns the direction (1, 1, 0) into (0.5, 1, 0), not (2, 1, 0).
    const glm::mat3 m = glm::transpose(glm::inverse(glm::mat3(stack_.back())));
    const Vec3 out = m * n;
    const float length = glm::length(out);
    return length > 1e-12f ? out / length : n;
}

bool MeshBuilder::Mirrored() const { return glm::determinant(glm::mat3(stack_.back())) < 0; }

void MeshBuilder::Face(std::span<const Vec3> corners, const Paint& paint) {
    if (corners.size() < 3) return;
    // Taken from the corners before placement, so a mirroring placement carries the normal along
    // correctly and only the index order needs turning.
    const Vec3 normal = PlaceNormal(NewellNormal(corners));
    const auto base = static_cast<std::uint32_t>(out_.vertices.size());
    for (const Vec3& c : corners) {
        Vertex v;
        v.position = Place(c);
        v.normal = normal;
        v.color[0] = paint.color.r, v.color[1] = paint.color.g, v.color[2] = paint.color.b, v.color[3] = paint.color.a;
        v.tint = Byte(paint.tint);
        v.glow = Byte(paint.glow);
        out_.vertices.push_back(v);
    }
    // A mirroring placement turns the winding inside out; put it back.
    const bool flip = Mirrored();
    // A fan from the first corner, which is why the face must be convex: five corners give
    // (0,1,2), (0,2,3), (0,3,4), and (0,2,1) and so on when flipped.
    for (std::uint32_t i = 1; i + 1 < corners.size(); ++i) {
        out_.indices.push_back(base);
        out_.indices.push_back(base + (flip ? i + 1 : i));
        out_.indices.push_back(base + (flip ? i : i + 1));
    }
}

void MeshBuilder::Face(std::span<const Vec3> corners, std::span<const Paint> paints) {
    const auto base = out_.vertices.size();
    Face(corners, paints.empty() ? Paint{} : paints[0]);
    // The call above painted all corners with the first paint, so corners beyond the end of
    // `paints` keep it. The size check matters when fewer than three corners were given and no
    // vertices were added.
    for (std::size_t i = 1; i < corners.size() && i < paints.size() && base + i < out_.vertices.size(); ++i) {
        Vertex& v = out_.vertices[base + i];
        const Paint& paint = paints[i];
        v.color[0] = paint.color.r, v.color[1] = paint.color.g, v.color[2] = paint.color.b, v.color[3] = paint.color.a;
        v.tint = Byte(paint.tint);
        v.glow = Byte(paint.glow);
    }
}

void MeshBuilder::Triangle(Vec3 a, Vec3 b, Vec3 c, const Paint& paint) {
    const Vec3 corners[] = {a, b, c};
    Face(corners, paint);
}

void MeshBuilder::Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Paint& paint) {
    const Vec3 corners[] = {a, b, c, d};
    Face(corners, paint);
}

void MeshBuilder::Box(Vec3 lo, Vec3 hi, const Paint& paint, const Paint* top) {
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    Quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, paint);
    Quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, paint);
    Quad({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, top ? *top : paint);
    Quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, paint);
    Quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, paint);
    Quad({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, paint);
}

void MeshBuilder::Cylinder(float r0, float r1, float y0, float y1, int sides, const Paint& paint, const Paint* caps) {
    sides = std::max(sides, 3);
    auto at = [&](int k, float r, float y) {
        // The wrap makes corner `sides` identical to corner 0, so the last side meets the first
        // without a rounding gap.
        const float a = 2 * kPi * static_cast<float>(k % sides) / static_cast<float>(sides);
        return Vec3(r * std::cos(a), y, r * std::sin(a));
    };
    for (int k = 0; k < sides; ++k) {
        if (r1 <= 0)
            Triangle(at(k, r0, y0), at(k, 0, y1), at(k + 1, r0, y0), paint);
        else if (r0 <= 0)
            Triangle(at(k, 0, y0), at(k, r1, y1), at(k + 1, r1, y1), paint);
        else
            Quad(at(k, r0, y0), at(k, r1, y1), at(k + 1, r1, y1), at(k + 1, r0, y0), paint);
    }
    const Paint& capPaint = caps ? *caps : paint;
    std::vector<Vec3> ring;
    if (r1 > 0) {
        // Runs backwards so the top cap faces +y; the bottom ring below runs forwards and faces
        // -y.
        for (int k = sides; k > 0; --k) ring.push_back(at(k, r1, y1));
        Face(ring, capPaint);
    }
    if (r0 > 0) {
        ring.clear();
        for (int k = 0; k < sides; ++k) ring.push_back(at(k, r0, y0));
        Face(ring, paint);
    }
}

void MeshBuilder::Sphere(Vec3 center, float radius, int rings, int sides, const Paint& paint) {
    rings = std::max(rings, 2);
    sides = std::max(sides, 3);
    auto at = [&](int ring, int k) {
        const float lat = -kPi / 2 + kPi * static_cast<float>(ring) / static_cast<float>(rings);
        const float lon = 2 * kPi * static_cast<float>(k % sides) / static_cast<float>(sides);
        return center + radius * Vec3(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
    };
    for (int i = 0; i < rings; ++i)
        for (int k = 0; k < sides; ++k) {
            // The first and last rings touch a pole, where one edge shrinks to a point, so they
            // use triangles. With 4 rings and 6 sides that is 6 + 2 * 12 + 6 = 36 triangles.
            if (i == 0)
                Triangle(at(i, k), at(i + 1, k), at(i + 1, k + 1), paint);
            else if (i == rings - 1)
                Triangle(at(i, k), at(i + 1, k), at(i, k + 1), paint);
            else
                Quad(at(i, k), at(i + 1, k), at(i + 1, k + 1), at(i, k + 1), paint);
        }
}

void MeshBuilder::Extrude(std::span<const Vec2> given, float depth, const Paint& face, const Paint& side) {
    if (given.size() < 3) return;
    std::vector<Vec2> outline(given.begin(), given.end());
    float area = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) area += Cross2(outline[i], outline[(i + 1) % outline.size()]);
    // The sum is twice the signed area, negative for a clockwise outline. Both the ear clipping
    // and the outward direction of the side walls rely on counter-clockwise order.
    if (area < 0) std::reverse(outline.begin(), outline.end());
    const float zf = depth / 2, zb = -depth / 2;
    const std::vector<std::uint32_t> triangles = TriangulatePolygon(outline);
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Vec2 a = outline[triangles[t]], b = outline[triangles[t + 1]], c = outline[triangles[t + 2]];
        Triangle({a, zf}, {b, zf}, {c, zf}, face);
        // Swapping b and c turns the back copy to face -z.
        Triangle({a, zb}, {c, zb}, {b, zb}, face);
    }
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vec2 p = outline[i], q = outline[(i + 1) % outline.size()];
        Quad({p, zb}, {q, zb}, {q, zf}, {p, zf}, side);
    }
}

void MeshBuilder::Arc(float radius, float width, float depth, float a0, float a1, int segments, const Paint& paint) {
    segments = std::max(segments, 1);
    std::vector<Vec2> outline;
    const float ro = radius + width / 2, ri = radius - width / 2;
    for (int k = 0; k <= segments; ++k) {
        const float a = glm::radians(a0 + (a1 - a0) * static_cast<float>(k) / static_cast<float>(segments));
        outline.emplace_back(ro * std::cos(a), ro * std::sin(a));
    }
    // Returns along the inner edge, so both edges form one closed outline: 4 segments make 5 + 5 =
    // 10 corners.
    for (int k = segments; k >= 0; --k) {
        const float a = glm::radians(a0 + (a1 - a0) * static_cast<float>(k) / static_cast<float>(segments));
        outline.emplace_back(ri * std::cos(a), ri * std::sin(a));
    }
    Extrude(outline, depth, paint, paint);
}

std::vector<std::uint32_t> TriangulatePolygon(std::span<const Vec2> outline) {
    std::vector<std::uint32_t> out;
    std::vector<std::uint32_t> left(outline.size());
    for (std::uint32_t i = 0; i < left.size(); ++i) left[i] = i;
    // Ear clipping: cut off a convex corner with no other corner inside it,
    // until a triangle remains. Small outlines only, so the quadratic cost is nothing.
    std::size_t guard = left.size() * left.size() + 8;
    // Each pass removes one corner or stops, and `left` keeps the remaining corners in outline
    // order.
    while (left.size() > 3 && guard-- > 0) {
        bool cut = false;
        for (std::size_t i = 0; i < left.size(); ++i) {
            const std::uint32_t ia = left[(i + left.size() - 1) % left.size()], ib = left[i],
                                ic = left[(i + 1) % left.size()];
            const Vec2 a = outline[ia], b = outline[ib], c = outline[ic];
            if (Cross2(b - a, c - b) <= 0) continue;  // a reflex corner is no ear
            bool inside = false;
            for (std::uint32_t other : left)
                if (other != ia && other != ib && other != ic && InTriangle(outline[other], a, b, c)) {
                    inside = true;
                    break;
                }
            if (inside) continue;
            // For a square the first ear is (3,0,1); dropping corner 0 leaves (1,2,3) as the final
            // triangle.
            out.insert(out.end(), {ia, ib, ic});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            cut = true;
            break;
        }
        if (!cut) break;  // not a simple counter-clockwise outline: give up on the rest
    }
    // Fewer than three corners yield nothing, and after giving up only the ears already cut are
    // returned.
    if (left.size() == 3) out.insert(out.end(), {left[0], left[1], left[2]});
    return out;
}

}  // namespace Platform::Render
