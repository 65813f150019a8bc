#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Random.h"
#include "platform/physics/Physics.h"
#include "platform/physics/UniformGrid.h"
#include "platform/scene/Engine.h"

using namespace Platform;

namespace {

// Quarter steps put many box faces exactly on cell faces: box sizes below are
// whole halves, and so is the cell size the grid picks from them; cell faces lie
// half a cell off its multiples.
float Lattice(Random& r, int steps) { return 0.25f * static_cast<float>(r.Range(-steps, steps + 1)); }

std::vector<UniformGrid::Pair> AllTouchingPairs(const std::vector<Aabb>& boxes,
                                                const std::vector<std::uint8_t>& seeks) {
    std::vector<UniformGrid::Pair> out;
    for (std::uint32_t i = 0; i < boxes.size(); ++i)
        for (std::uint32_t j = i + 1; j < boxes.size(); ++j) {
            if (!seeks[i] && !seeks[j]) continue;
            const Aabb& p = boxes[i];
            const Aabb& q = boxes[j];
            if (p.min.x <= q.max.x && q.min.x <= p.max.x && p.min.y <= q.max.y && q.min.y <= p.max.y &&
                p.min.z <= q.max.z && q.min.z <= p.max.z)
                out.emplace_back(i, j);
        }
    return out;
}

}  // namespace

TEST(PhysicsBroadPhase, GridFindsExactlyTheTouchingBoxesWithASeeker) {
    UniformGrid grid;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random r(seed);
        std::vector<Aabb> boxes;
        std::vector<std::uint8_t> seeks;
        const float sizes[] = {1, 1, 1, 1, 0.5f, 1.5f, 2, 0, 3};
        for (int i = 0; i < 400; ++i) {
            const Vec3 lo{Lattice(r, 60), Lattice(r, 8), Lattice(r, 60)};
            Vec3 size{sizes[r.Range(0, 9)], sizes[r.Range(0, 9)], sizes[r.Range(0, 9)]};
            if (i % 97 == 0) size = Vec3(25, 2, 25);  // too big for the bins
            boxes.push_back(Aabb{lo, lo + size});
            seeks.push_back(r.Range(0, 3) == 0 ? 1 : 0);
        }
        std::vector<UniformGrid::Pair> pairs;
        grid.FindPairs(boxes, seeks, pairs);
        const auto expected = AllTouchingPairs(boxes, seeks);
        EXPECT_GT(expected.size(), 150u);
        EXPECT_EQ(pairs, expected);
    }
}

// Random scenes: hierarchies with bodies, scaled, rotated and mirrored parents,
// colliders from pebbles to a level-sized volume on both sides of the origin,
// stepped while they move. The grid must open and close exactly the contacts
// that testing every pair does.
TEST(PhysicsBroadPhase, GridMatchesAllPairsOnRandomScenes) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Engine engine;
        Physics& grid = engine.physics();
        Physics reference(engine, BroadPhase::AllPairs);
        Random r(seed);

        std::vector<ObjectRef> parents;
        for (int i = 0; i < 24; ++i) {
            ObjectDesc d{.name = "Parent", .localPosition = {Lattice(r, 120), Lattice(r, 8), Lattice(r, 120)}};
            d.localRotation = Quat(glm::radians(Vec3{0, r.Range(0.0f, 360.0f), r.Range(0, 2) * 30.0f}));
            const float scales[] = {1, 1, 2, 0.5f, -1};
            d.localScale = Vec3{scales[r.Range(0, 5)], scales[r.Range(0, 5)], 1};
            ObjectRef p = engine.CreateObject(d);
            if (r.Range(0, 2) == 0) engine.scene.Get(p).Add(RigidBody{});
            parents.push_back(p);
        }
        std::vector<ObjectRef> colliders;
        const float radii[] = {0.05f, 0.25f, 0.5f, 0.5f, 0.5f, 1, 2, 4};
        for (int i = 0; i < 300; ++i) {
            ObjectDesc d{.name = "Collider"};
            if (r.Range(0, 3) > 0) d.parent = parents[r.Range(0, 24)];
            d.localPosition = {Lattice(r, 80), Lattice(r, 4), Lattice(r, 80)};
            if (r.Range(0, 3) == 0) d.localRotation = Quat(glm::radians(Vec3(r.Range(0.0f, 90.0f), 0, 90)));
            ObjectRef o = engine.CreateObject(d);
            SceneObject& so = engine.scene.Get(o);
            const float radius = i == 7 ? 30.0f : radii[r.Range(0, 8)];
            const bool trigger = r.Range(0, 5) < 2;
            if (r.Range(0, 2) == 0)
                so.Add(SphereCollider{.radius = radius, .isTrigger = trigger});
            else
                so.Add(CapsuleCollider{
                    .radius = radius, .height = radius * static_cast<float>(r.Range(1, 6)), .isTrigger = trigger});
            colliders.push_back(o);
        }

        std::size_t seen = 0;
        for (int step = 0; step < 4; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            grid.Step();
            reference.Step();
            auto ids = [](const Physics& p) {
                std::vector<std::tuple<ColliderId, ColliderId>> out;
                for (const Contact& c : p.OpenContacts()) out.emplace_back(c.first.collider, c.second.collider);
                return out;
            };
            EXPECT_EQ(ids(grid), ids(reference));
            seen += reference.OpenContacts().size();
            for (int k = 0; k < 60; ++k) {
                const ObjectRef mover = colliders[r.Range(0, 300)];
                engine.scene.Translate(mover, Vec3{Lattice(r, 8), 0, Lattice(r, 8)}, Space::World);
            }
        }
        EXPECT_GT(seen, 200u) << "too few contacts to compare";
    }
}

// Hundreds of spheres two levels below rotated crowds, which carry the bodies,
// among objects without colliders: each pass places every collider through
// its parents again. The open pairs must be exactly those whose world-space
// spheres overlap (one a trigger, the owners apart), computed here from the
// scene's own world positions, in a first pass and after the crowds moved and
// some colliders were switched off.
TEST(PhysicsBroadPhase, ContactsOfManyNestedCollidersMatchTheirWorldPositions) {
    Engine engine;
    Physics& physics = engine.physics();
    Random r(7);
    struct Ball {
        ObjectRef object;
        ObjectRef owner;
        float radius;
        bool trigger;
        bool enabled = true;
    };
    std::vector<ObjectRef> crowds;
    std::vector<Ball> balls;
    for (int c = 0; c < 30; ++c) {
        ObjectDesc d{.name = "Crowd", .localPosition = {r.Range(-20.0f, 20.0f), 0, r.Range(-20.0f, 20.0f)}};
        d.localRotation = Quat(glm::radians(Vec3{0, r.Range(0.0f, 360.0f), 0}));
        const ObjectRef crowd = engine.CreateObject(d);
        engine.scene.Get(crowd).Add(RigidBody{});
        crowds.push_back(crowd);
        for (int g = 0; g < 2; ++g) {
            ObjectDesc gd{.name = "Group", .parent = crowd, .localPosition = {r.Range(-3.0f, 3.0f), 0, 0}};
            gd.localRotation = Quat(glm::radians(Vec3{0, r.Range(0.0f, 360.0f), 0}));
            const ObjectRef group = engine.CreateObject(gd);
            for (int u = 0; u < 12; ++u) {
                // Objects without colliders between them: the placed objects'
                // indices are scattered as in a played scene.
                for (int k = r.Range(0, 6); k > 0; --k) engine.CreateObject(ObjectDesc{.name = "Filler"});
                const ObjectRef unit = engine.CreateObject(ObjectDesc{
                    .name = "Unit", .parent = group, .localPosition = {r.Range(-2.0f, 2.0f), 0, r.Range(-2.0f, 2.0f)}});
                const float radius = r.Range(0, 2) ? 0.5f : 0.3f;
                const bool trigger = r.Range(0, 2) == 0;
                engine.scene.Get(unit).Add(SphereCollider{.radius = radius, .isTrigger = trigger});
                balls.push_back({unit, crowd, radius, trigger});
            }
        }
    }
    using Pair = std::tuple<std::uint32_t, std::uint32_t>;
    const auto overlapping = [&] {
        std::vector<Vec3> at;
        for (const Ball& b : balls) at.push_back(engine.scene.WorldPosition(b.object));
        std::vector<Pair> out;
        for (std::size_t i = 0; i < balls.size(); ++i)
            for (std::size_t j = i + 1; j < balls.size(); ++j) {
                const Ball& a = balls[i];
                const Ball& b = balls[j];
                if (!a.enabled || !b.enabled || a.owner == b.owner || (!a.trigger && !b.trigger)) continue;
                const float apart = glm::length(at[i] - at[j]);
                if (apart < a.radius + b.radius)
                    out.emplace_back(std::min(a.object.index, b.object.index),
                                     std::max(a.object.index, b.object.index));
            }
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto open = [&] {
        std::vector<Pair> out;
        for (const Contact& c : physics.OpenContacts())
            out.emplace_back(std::min(c.first.object.index, c.second.object.index),
                             std::max(c.first.object.index, c.second.object.index));
        std::sort(out.begin(), out.end());
        return out;
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        physics.Step();
        const auto expected = overlapping();
        EXPECT_GT(expected.size(), 50u) << "too few contacts to compare";
        EXPECT_EQ(open(), expected);
        for (ObjectRef crowd : crowds) engine.scene.Translate(crowd, Vec3{r.Range(-2.0f, 2.0f), 0, 0}, Space::World);
        // Colliders switched off are not placed: the next pass places the rest in another order.
        for (std::size_t i = 0; i < balls.size(); i += 5) {
            balls[i].enabled = false;
            engine.scene.Get(balls[i].object).sphere()->enabled = false;
        }
    }
}
