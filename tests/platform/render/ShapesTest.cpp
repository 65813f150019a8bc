/*
 * Checks properties of the shapes themselves and the library's rules for adding, replacing and
 * building them. The first tests measure vertices of the grounds and hills against limits that the
 * rest of the scene depends on. The later ones add shapes through Edit to the shared library,
 * where they remain, so their names start with "test." and counts are compared with values taken
 * during the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/render/Shapes.h"

using namespace Platform;
using namespace Platform::Render;

namespace {

// Mean colour of a shape's upward faces at y = 0 inside the arena (-0.5 to 0.5
// across), weighed by area; a triangle's colour blends its corners, so its
// mean is theirs.
Vec3 FloorMean(const Shape& shape, int* clearCorners) {
    // Adds up each floor triangle's mean colour times its area, then divides by the total area.
    // Areas 2 and 1 with means 100 and 160 give (200 + 160) / 3 = 120.
    const Mesh& m = shape.mesh;
    Vec3 sum(0);
    double area = 0;
    *clearCorners = 0;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vertex* v[3] = {&m.vertices[m.indices[t]], &m.vertices[m.indices[t + 1]], &m.vertices[m.indices[t + 2]]};
        // All three corners must qualify, so a triangle that crosses the arena's edge is left out
        // whole rather than clipped.
        bool floor = true;
        for (const Vertex* p : v)
            floor = floor && std::abs(p->position.y) < 1e-6f && p->normal.y > 0.99f &&
                    std::abs(p->position.x) <= 0.5f + 1e-6f && std::abs(p->position.z) <= 0.5f + 1e-6f;
        if (!floor) continue;
        const float a =
            0.5f * glm::length(glm::cross(v[1]->position - v[0]->position, v[2]->position - v[0]->position));
        Vec3 c(0);
        for (const Vertex* p : v) {
            // The colour is used on the scale stored in the vertex. A corner with zero alpha is
            // counted once for each triangle that uses it, so the count shows presence, not a
            // number of distinct vertices.
            c += Vec3(p->color[0], p->color[1], p->color[2]) / 3.0f;
            *clearCorners += p->color[3] == 0;
        }
        sum += c * a;
        area += a;
    }
    // With no floor found the result is -1 in each channel, which is far from any expected mean
    // and fails the comparison.
    return area > 0 ? sum / static_cast<float>(area) : Vec3(-1);
}

}  // namespace

TEST(Shapes, GroundsKeepTheMeanColourCrowdsAreChosenAgainstAndAskForGrain) {
    // The means of the two checks these floors replaced: crowd and neutral
    // colours are measured against them.
    struct Case {
        const char* shape;
        Vec3 mean;
    };
    const Case cases[] = {{"groundNewbie", {117.5f, 183, 88.5f}}, {"groundLater", {203, 186.5f, 151}}};
    const ShapeLibrary& shapes = ShapeLibrary::Get();
    for (const Case& c : cases) {
        const ShapeId id = shapes.Find(c.shape);
        ASSERT_NE(id, kNoShape) << c.shape;
        int clear = 0;
        const Vec3 got = FloorMean(shapes[id], &clear);
        // Printed on passing runs too, so the measured means can be read without breaking the
        // test.
        std::printf("%s floor mean %.2f %.2f %.2f\n", c.shape, got.x, got.y, got.z);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.mean[k], 1.0f) << c.shape << " channel " << k;
        EXPECT_GT(clear, 0) << c.shape << ": the floor should take the renderer's grain";
    }
}

TEST(Shapes, HillsStandBeyondWhereverTheCameraGoes) {
    // The arena is about 24 across and the camera stays within about 20 of the
    // leader, so within about 32 of the centre; the hills start well past that.
    for (const char* name : {"hillsNewbie", "hillsLater"}) {
        const ShapeId id = ShapeLibrary::Get().Find(name);
        ASSERT_NE(id, kNoShape) << name;
        float nearest = 1e9f;
        // Distance is measured across the ground from the centre; height is ignored, so a tall
        // hill gains nothing by it.
        for (const Vertex& v : ShapeLibrary::Get()[id].mesh.vertices)
            nearest = std::min(nearest, std::hypot(v.position.x, v.position.z));
        // Leaves 8 or so beyond the 32 the camera can reach.
        EXPECT_GT(nearest, 40) << name;
    }
}

TEST(ShapeLibrary, AddingANameAgainReplacesItsShapeAndKeepsItsId) {
    ShapeLibrary& library = ShapeLibrary::Edit();
    // Makes the same named box at a chosen height and leaves its bounds unset, so correct bounds
    // can only come from the library.
    auto box = [](float height) {
        Shape s;
        s.name = "test.box";
        MeshBuilder(s.mesh).Box({-0.5f, 0, -0.5f}, {0.5f, height, 0.5f}, Paint{});
        return s;
    };
    const ShapeId id = library.Add(box(1));
    EXPECT_EQ(library.Find("test.box"), id);
    EXPECT_FLOAT_EQ(library[id].bounds.max.y, 1) << "bounds are measured when a shape is added";
    // Taken after the first add, so the checks below measure the replacement alone.
    const std::size_t count = library.Count();
    const std::uint32_t generation = library.Generation();
    // The same name with a box twice as tall: the id and the count stay, while the bounds and the
    // generation move on.
    EXPECT_EQ(library.Add(box(2)), id);
    EXPECT_EQ(library.Count(), count);
    EXPECT_FLOAT_EQ(library[id].bounds.max.y, 2);
    EXPECT_GT(library.Generation(), generation) << "a renderer's copy of the meshes is out of date";
}

TEST(ShapeLibrary, AShapeGivenItsStepsIsBuiltOnceWhenFirstReadAndALookKeepsNothing) {
    ShapeLibrary& library = ShapeLibrary::Edit();
    // Shared, not referred to: the library outlives this test.
    const auto builds = std::make_shared<int>(0);
    // The outer function borrows the counter, as it is called only within this test. The build
    // step it stores holds its own share, which keeps the counter alive for as long as the library
    // keeps the step.
    auto steps = [&builds](int height) {
        Shape s;
        s.name = "test.steps." + std::to_string(height);
        s.build = [builds, height](MeshBuilder& b) {
            ++*builds;
            b.Box({-0.5f, 0, -0.5f}, {0.5f, static_cast<float>(height), 0.5f}, Paint{});
        };
        return s;
    };
    const ShapeId first = library.Add(steps(3));
    const ShapeId second = library.Add(steps(4));
    EXPECT_EQ(*builds, 0) << "nothing is built until it is read";
    // Asking for the name must not cause a build; the counter is still at 0 when the looks begin.
    EXPECT_EQ(library.NameOf(first), "test.steps.3");

    // Each look at an unbuilt shape builds again and keeps nothing, so the counter follows the
    // loop: 1, then 2.
    for (int look = 1; look <= 2; ++look) {
        library.Look(first, [](const Shape& s) {
            // Six faces of two triangles.
            EXPECT_EQ(s.mesh.Triangles(), 12u);
            EXPECT_FLOAT_EQ(s.bounds.max.y, 3);
        });
        EXPECT_EQ(*builds, look) << "a look builds a mesh for itself alone";
    }

    // The first read by index is the third build, and its result is kept, so the next read adds
    // none.
    EXPECT_FLOAT_EQ(library[first].bounds.max.y, 3) << "bounds are measured when the shape is built";
    EXPECT_EQ(library[first].mesh.Triangles(), 12u);
    EXPECT_EQ(*builds, 3);
    library.Look(first, [](const Shape& s) { EXPECT_EQ(s.mesh.Triangles(), 12u); });
    EXPECT_EQ(*builds, 3) << "a built shape is looked at as it is";

    // Only the second test shape is still unbuilt, which takes the counter from 3 to 4. Other
    // shapes in the library do not touch this counter.
    const auto& all = library.All();
    EXPECT_EQ(*builds, 4) << "every shape is built for whoever reads them all";
    EXPECT_FLOAT_EQ(all[second].bounds.max.y, 4);
    library.All();
    EXPECT_EQ(*builds, 4);
}
