/*
 * Checks the geometry behind drawing: that built parts face outward, that outlines are cut up
 * completely, and that the library's shapes are sound. The helpers work from the index order of a
 * triangle, because that order decides which side is its front. Parts made by a MeshBuilder are
 * tested against a point known to be inside them; library shapes can be any form, so for them only
 * normals and winding are compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Mesh.h"
#include "platform/render/Shapes.h"

using namespace Platform;
using namespace Platform::Render;

namespace {

// The cross product points to the side from which the corners run counter-clockwise. It is not
// normalised: its length is twice the triangle's area, so callers can spot slivers by it.
Vec3 WindingNormal(const Mesh& m, std::size_t triangle) {
    const Vec3 a = m.vertices[m.indices[triangle * 3]].position;
    const Vec3 b = m.vertices[m.indices[triangle * 3 + 1]].position;
    const Vec3 c = m.vertices[m.indices[triangle * 3 + 2]].position;
    return glm::cross(b - a, c - a);
}

Vec3 Centroid(const Mesh& m, std::size_t triangle) {
    Vec3 sum(0);
    for (int k = 0; k < 3; ++k) sum += m.vertices[m.indices[triangle * 3 + k]].position;
    return sum / 3.0f;
}

// Every triangle of a closed convex part faces away from `inside`, and its
// stored normal agrees with its winding: what the renderer's culling relies on.
void ExpectOutward(const Mesh& m, Vec3 inside, const std::string& what) {
    // Fatal, since a mesh without triangles would otherwise pass the loop below untested.
    ASSERT_GT(m.Triangles(), 0u) << what;
    for (std::size_t t = 0; t < m.Triangles(); ++t) {
        const Vec3 n = WindingNormal(m, t);
        if (glm::length(n) < 1e-10f) continue;  // a degenerate sliver has no side
        // Positive when the triangle looks away from the inside point. This also suits the concave
        // star, whose sides can all be seen from its centre: the one from (0, 1) to (0.3, 0.3)
        // faces along (0.7, 0.3), and its product with (0, 1) is 0.3.
        EXPECT_GT(glm::dot(n, Centroid(m, t) - inside), 0) << what << ", triangle " << t;
        // Only the sign matters, so a smoothed normal may lean away from the flat face as long as
        // it stays on the same side.
        EXPECT_GT(glm::dot(n, m.vertices[m.indices[t * 3]].normal), 0) << what << ", triangle " << t;
    }
}

// The area is signed: counter-clockwise triangles add and clockwise ones subtract. Corners (0,0),
// (2,0), (2,2) give 0.5 * (2 * 2 - 0 * 2) = 2.
float Area(const std::vector<Vec2>& outline, const std::vector<std::uint32_t>& triangles) {
    float area = 0;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Vec2 a = outline[triangles[t]], b = outline[triangles[t + 1]], c = outline[triangles[t + 2]];
        area += 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    }
    return area;
}

}  // namespace

TEST(MeshBuilder, PartsFaceOutwardPlacedPlainOrMirrored) {
    struct Case {
        const char* name;
        std::function<void(MeshBuilder&)> build;
        Vec3 inside;
    };
    const std::vector<Vec2> clockwiseStar{{0, 1},  {0.3f, 0.3f},   {1, 0},  {0.3f, -0.3f},
                                          {0, -1}, {-0.3f, -0.3f}, {-1, 0}, {-0.3f, 0.3f}};
    // Each `inside` must lie strictly within its part. The cones use a point nearer their wide
    // end, 0.5 up for the one with its tip at the top and 1.5 up for the upturned one.
    const Case cases[] = {
        {"box",
         [](MeshBuilder& b) {
             b.Box({-1, 0, -2}, {1, 3, 2}, Paint{});
         },
         {0, 1.5f, 0}},
        {"cylinder", [](MeshBuilder& b) { b.Cylinder(1, 0.5f, 0, 2, 7, Paint{}); }, {0, 1, 0}},
        {"cone", [](MeshBuilder& b) { b.Cylinder(1, 0, 0, 2, 5, Paint{}); }, {0, 0.5f, 0}},
        {"upturned cone", [](MeshBuilder& b) { b.Cylinder(0, 1, 0, 2, 5, Paint{}); }, {0, 1.5f, 0}},
        {"sphere",
         [](MeshBuilder& b) {
             b.Sphere({0, 1, 0}, 1, 4, 6, Paint{});
         },
         {0, 1, 0}},
        // A concave outline drawn clockwise: the builder turns it round.
        {"extruded star", [&](MeshBuilder& b) { b.Extrude(clockwiseStar, 0.5f, Paint{}, Paint{}); }, {0, 0, 0}},
    };
    // Mirroring reverses the winding, so the builder has to swap the index order to keep faces
    // outward.
    const Mat4 mirror = glm::scale(Mat4(1.0f), Vec3(-1, 1, 1));
    // The rotation applies first, about the origin, and the move after it.
    const Mat4 turned = glm::rotate(glm::translate(Mat4(1.0f), Vec3(3, 0, 1)), 0.7f, Vec3(0, 1, 0));
    for (const Case& c : cases)
        for (const auto& [placement, label] :
             {std::pair{Mat4(1.0f), "as built"}, {mirror, "mirrored"}, {turned, "moved"}}) {
            Mesh mesh;
            MeshBuilder b(mesh);
            // Pushed before the part is added, so that it applies to the part. The builder is new
            // for each case and needs no matching pop.
            b.Push(placement);
            c.build(b);
            // The inside point goes through the same placement; its w of 1 lets the move apply to
            // it too.
            ExpectOutward(mesh, Vec3(placement * glm::vec4(c.inside, 1)), std::string(c.name) + " " + label);
        }
}

TEST(MeshBuilder, OutlinesAreCutIntoTrianglesThatCoverThemExactly) {
    struct Case {
        const char* name;
        std::vector<Vec2> outline;
        float area;
    };
    // The L is 3 by 1 plus 1 by 2, which is 5. The notch is a 4 by 2 box less a triangle 4 wide
    // and 1 deep, 8 - 2 = 6.
    const Case cases[] = {
        {"square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 4},
        {"L shape", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 5},
        {"notch", {{0, 0}, {4, 0}, {4, 2}, {2, 1}, {0, 2}}, 6},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint32_t> t = TriangulatePolygon(c.outline);
        // A simple polygon of n corners takes n - 2 triangles: the L's six corners give four, or
        // 12 indices.
        EXPECT_EQ(t.size(), 3 * (c.outline.size() - 2)) << c.name;
        EXPECT_NEAR(Area(c.outline, t), c.area, 1e-5f) << c.name;
    }
}

TEST(ShapeLibrary, EveryShapeIsDrawableAndItsNormalsMatchItsWinding) {
    const ShapeLibrary& shapes = ShapeLibrary::Get();
    ASSERT_GT(shapes.Count(), 0u);
    for (const Shape& s : shapes.All()) {
        SCOPED_TRACE(s.name);
        // The distance from the start of the list is the shape's index, and that has to be its id.
        EXPECT_EQ(shapes.Find(s.name), static_cast<ShapeId>(&s - shapes.All().data()));
        ASSERT_GT(s.mesh.Triangles(), 0u);
        EXPECT_FALSE(s.bounds.empty);
        for (std::size_t t = 0; t < s.mesh.Triangles(); ++t) {
            const Vec3 n = WindingNormal(s.mesh, t);
            // Slivers have no dependable direction to compare.
            if (glm::length(n) < 1e-10f) continue;
            EXPECT_GT(glm::dot(n, s.mesh.vertices[s.mesh.indices[t * 3]].normal), 0) << "triangle " << t;
        }
    }
    EXPECT_EQ(shapes.Find("no such shape"), kNoShape);
}

TEST(ShapeLibrary, SoldiersStandOnTheGroundAndTellApartByHeight) {
    const ShapeLibrary& shapes = ShapeLibrary::Get();
    auto bounds = [&](const char* name) { return shapes[shapes.Find(name)].bounds; };
    for (const char* soldier : {"soldierSword", "soldierArcher", "soldierWizard", "soldierNeutral"}) {
        SCOPED_TRACE(soldier);
        EXPECT_NEAR(bounds(soldier).min.y, 0, 0.005f);
        EXPECT_GT(bounds(soldier).max.y, 0.2f);
        EXPECT_LT(bounds(soldier).max.y, 0.4f);
    }
    // Hat and staff over helmet and crest, over a bare head.
    EXPECT_GT(bounds("soldierWizard").max.y, bounds("soldierSword").max.y);
    EXPECT_GT(bounds("soldierSword").max.y, bounds("soldierNeutral").max.y);
    // Every soldier wears a colour: its crowd's, or for a neutral its own.
    for (const char* soldier : {"soldierSword", "soldierArcher", "soldierWizard", "soldierNeutral"}) {
        bool worn = false;
        // One tinted vertex is enough; the test does not ask how much of the soldier is coloured.
        for (const Vertex& v : shapes[shapes.Find(soldier)].mesh.vertices) worn |= v.tint > 0;
        EXPECT_TRUE(worn) << soldier;
    }
}
