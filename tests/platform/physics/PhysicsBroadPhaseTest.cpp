#include <gtest/gtest.h>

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
