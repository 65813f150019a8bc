/*
 * Checks which spheres and capsules overlap by running real physics steps on a table of shape
 * pairs. Ball, Pill and Under describe a shape as plain data, and Make turns that into a collider
 * under a scaled parent. In each pair A is a trigger and B is solid, so a contact is open after
 * one step exactly when the two shapes overlap.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/physics/ContactWorld.h"

using namespace PhysicsTest;

namespace {

struct Shape {
    bool capsule = false;
    float radius = 0.5f;
    float height = 0;  // capsules: along the object's y, caps included
    Vec3 position{0, 0, 0};
    Vec3 eulerDegrees{0, 0, 0};
    // Goes on the parent, so it scales the child's position as well as its size.
    Vec3 parentScale{1, 1, 1};
};

Shape Ball(Vec3 at, float radius) { return Shape{.radius = radius, .position = at}; }
// The segment between the cap centres reaches height / 2 - radius to each side and shrinks to a
// point when the height is no more than the two caps. Pill(origin, 0.5, 0.5) therefore acts as a
// ball of radius 0.5.
Shape Pill(Vec3 at, float radius, float height, Vec3 eulerDegrees = {0, 0, 0}) {
    return Shape{.capsule = true, .radius = radius, .height = height, .position = at, .eulerDegrees = eulerDegrees};
}
// Works on its own copy, so a shared shape such as tall can be wrapped in several rows. Under({2,
// 2, 2}, Ball({0.6, 0, 0}, 0.5)) ends up at x = 1.2 with radius 1.
Shape Under(Vec3 parentScale, Shape s) {
    s.parentScale = parentScale;
    return s;
}

// The parent has no body, so each collider is its own owner and the pair is not ruled out as
// belonging together.
void Make(ContactWorld& w, const std::string& name, const Shape& s, bool trigger) {
    ObjectRef parent = w.Object(name + "Parent", {.scale = s.parentScale});
    const Place at{.position = s.position, .parent = parent, .eulerDegrees = s.eulerDegrees};
    if (s.capsule)
        w.Capsule(name, s.radius, s.height, trigger, at);
    else
        w.Sphere(name, s.radius, trigger, at);
}

}  // namespace

// Surfaces that only touch do not overlap: every "touching" row sits exactly on
// r1 + r2 in float arithmetic, and its "a hair inside" neighbour does overlap.
// The vertical capsule Pill({0, 0, 0}, 0.5, 4) has its segment from y = -1.5 to 1.5.
TEST(PhysicsShapes, OverlapTable) {
    const Vec3 origin{0, 0, 0};
    const Shape tall = Pill(origin, 0.5f, 4);
    struct Case {
        const char* name;
        Shape a, b;
        bool overlap;
    };
    // Distances are measured between centres or segments and compared with the sum of the radii.
    // At the cap's rim the cap centre is (0, 1.5): a ball at (0.75, 2) is about 0.90 away, under
    // 1, while one at (0.75, 2.25) is about 1.06 away. The tilted pill's axis runs towards (-1, 1)
    // and a mirrored parent turns it towards (1, 1), so only the ball at (1.8, 1.8) is hit.
    const Case cases[] = {
        {"spheres apart", Ball(origin, 0.5f), Ball({1.5f, 0, 0}, 0.5f), false},
        {"spheres overlapping", Ball(origin, 0.5f), Ball({0.9f, 0, 0}, 0.5f), true},
        {"spheres touching", Ball(origin, 0.75f), Ball({1.5f, 0, 0}, 0.75f), false},
        {"spheres a hair inside touching", Ball(origin, 0.75f), Ball({1.4990234375f, 0, 0}, 0.75f), true},

        {"sphere beside a capsule", tall, Ball({0.9f, 1.4f, 0}, 0.5f), true},
        {"sphere touching a capsule's side", tall, Ball({1, 1, 0}, 0.5f), false},
        {"sphere against a cap's rim", tall, Ball({0.75f, 2, 0}, 0.5f), true},
        {"sphere off a cap's rim, inside the bounding cylinder", tall, Ball({0.75f, 2.25f, 0}, 0.5f), false},
        {"sphere over a cap in reach", tall, Ball({0, 2.4f, 0}, 0.5f), true},
        {"sphere over a cap out of reach (height counts the caps)", tall, Ball({0, 2.6f, 0}, 0.5f), false},
        {"capsule no taller than its caps is a sphere", Pill(origin, 0.5f, 0.5f), Ball({0, 1.05f, 0}, 0.5f), false},

        {"crossed capsules", tall, Pill({0, 0, 0.9f}, 0.5f, 4, {0, 0, 90}), true},
        {"crossed capsules apart", tall, Pill({0, 0, 1.1f}, 0.5f, 4, {0, 0, 90}), false},
        {"parallel capsules touching", tall, Pill({1, 0, 0}, 0.5f, 4), false},
        {"parallel capsules overlapping", tall, Pill({0.9375f, 0, 0}, 0.5f, 4), true},
        {"capsules end to end apart", tall, Pill({0, 4.5f, 0}, 0.5f, 4), false},
        {"capsules end to end in reach", tall, Pill({0, 3.9375f, 0}, 0.5f, 4), true},
        {"skew capsules whose lines pass close but ends stop short", tall, Pill({3, 1, 0.5f}, 0.5f, 4, {0, 0, 90}),
         false},

        {"parent scale moves and grows a sphere", Under({2, 2, 2}, Ball({0.6f, 0, 0}, 0.5f)), Ball({2.15f, 0, 0}, 0.1f),
         true},
        {"parent scale: just out of reach", Under({2, 2, 2}, Ball({0.6f, 0, 0}, 0.5f)), Ball({2.35f, 0, 0}, 0.1f),
         false},
        {"sphere radius takes the largest scale", Under({1, 3, 1}, Ball(origin, 0.5f)), Ball({1.9f, 0, 0}, 0.5f), true},
        {"capsule stretched along its axis", Under({1, 2, 1}, tall), Ball({0, 3.4f, 0}, 0.5f), true},
        {"capsule radius takes its wider side", Under({1, 1, 2}, tall), Ball({0, 0, 1.4f}, 0.5f), true},
        {"stretching a capsule's axis leaves its radius", Under({1, 3, 1}, tall), Ball({1.1f, 0, 0}, 0.5f), false},

        {"mirrored parent puts the child across", Under({-1, 1, 1}, Ball({2, 0, 0}, 0.5f)), Ball({-2.5f, 0, 0}, 0.5f),
         true},
        {"mirrored parent: not where it stood unmirrored", Under({-1, 1, 1}, Ball({2, 0, 0}, 0.5f)),
         Ball({2.5f, 0, 0}, 0.5f), false},
        {"mirrored parent turns a tilted capsule's axis", Under({-1, 1, 1}, Pill(origin, 0.25f, 6, {0, 0, 45})),
         Ball({1.8f, 1.8f, 0}, 0.25f), true},
        {"mirrored tilted capsule: not along the unmirrored axis",
         Under({-1, 1, 1}, Pill(origin, 0.25f, 6, {0, 0, 45})), Ball({-1.8f, 1.8f, 0}, 0.25f), false},
    };
    for (const Case& c : cases) {
        // Built in both orders, so that neither shape is always the first argument.
        for (bool aFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (aFirst ? "" : " (built in the other order)"));
            ContactWorld w;
            if (aFirst) Make(w, "A", c.a, true);
            Make(w, "B", c.b, false);
            if (!aFirst) Make(w, "A", c.a, true);
            w.Step();
            // A and B are the only colliders in the world, so the count can stand for the overlap
            // itself.
            EXPECT_EQ(w.engine.physics().OpenContacts().size(), c.overlap ? 1u : 0u);
        }
    }
}
