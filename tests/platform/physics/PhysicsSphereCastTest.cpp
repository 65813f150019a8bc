/*
 * Casts spheres through a small physics world and checks which colliders are reported, in what
 * order, and at what distance and contact point. The fixture places enemies on and around the +z
 * line, with decoys a cast must leave out; a test then moves or relabels a few of them and
 * compares the names of the hits with an expected list. Hits come back in creation order rather
 * than by distance, so the order of the calls in SetUp is part of what the tests expect.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/physics/ContactWorld.h"

using namespace PhysicsTest;

namespace {

// Enemies along +z from the origin, and things a cast down that line must skip.
class SphereCastTest : public ::testing::Test {
protected:
    void SetUp() override {
        far = w.Sphere("Far", 0.5f, false, enemy({0, 0, 15}));  // created first, hit last along the way
        pill = w.Capsule("Pill", 0.5f, 2, false, enemy({0, 0, 50}));
        zone = w.Sphere("Zone", 1, true, enemy({0, 0, 10}));  // triggers count
        // Three units to the side, while a cast of radius 1 touches a sphere of radius 0.5 only
        // within 1.5 of its line.
        w.Sphere("Aside", 0.5f, false, enemy({3, 0, 5}));
        w.Sphere("Behind", 0.5f, false, enemy({0, 0, -3}));
        w.Sphere("Beyond", 0.5f, false, enemy({0, 0, 30}));  // in reach only if the direction were not normalised
        ObjectRef off = w.Sphere("Disabled", 0.5f, false, enemy({0, 0, 7}));
        // Two separate ways of being out of play: here the collider is off on an active object,
        // below the whole object is inactive.
        w.engine.scene.Get(off).sphere()->enabled = false;
        ObjectRef asleep = w.Sphere("Inactive", 0.5f, false, enemy({0, 0, 8}));
        w.engine.scene.SetActive(asleep, false);
        friendly = w.Sphere("Friend", 0.5f, false, {.position = {0, 0, 6}, .layer = "Default"});
    }
    static Place enemy(Vec3 at) { return Place{.position = at, .layer = "Enemy"}; }

    std::vector<std::string> Names(const std::vector<Hit>& hits) const {
        std::vector<std::string> out;
        for (const Hit& h : hits) out.push_back(w.NameOf(h.object));
        return out;
    }

    ContactWorld w;
    ObjectRef far, pill, zone, friendly;
};

}  // namespace

TEST_F(SphereCastTest, HitsEveryColliderOfTheLayerAlongTheWayInCreationOrder) {
    // Moved after the last step: a cast sees where things stand now.
    w.engine.scene.SetLocalPosition(pill, {0, 0, 5});

    // The direction has length 2 on purpose. Normalised, the cast ends at 20; taken as it is, it
    // would reach 40 and touch Beyond at 30 - 0.5 - 1 = 28.5.
    const std::vector<Hit> hits = w.engine.physics().SphereCastAll({0, 0, 0}, 1, {0, 0, 2}, 20, "Enemy");
    ASSERT_EQ(Names(hits), (std::vector<std::string>{"Far", "Pill", "Zone"}));
    struct Expect {
        float distance;
        Vec3 point;
    };
    // Distance is how far the cast sphere's centre travels, and the point lies on the collider's
    // surface: for Far, 15 - 0.5 - 1 = 13.5 and 15 - 0.5 = 14.5.
    const Expect expected[] = {{13.5f, {0, 0, 14.5f}}, {3.5f, {0, 0, 4.5f}}, {8, {0, 0, 9}}};
    for (std::size_t i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE(Names(hits)[i]);
        EXPECT_NEAR(hits[i].distance, expected[i].distance, 1e-4f);
        EXPECT_NEAR(hits[i].point.x, expected[i].point.x, 1e-4f);
        EXPECT_NEAR(hits[i].point.y, expected[i].point.y, 1e-4f);
        EXPECT_NEAR(hits[i].point.z, expected[i].point.z, 1e-4f);
    }
}

TEST_F(SphereCastTest, StartingInContactAndStandingStill) {
    // The start is half a unit from Zone's centre, inside its radius of 1, so the distance is 0.
    // The sphere's front ends at 9.5 + 3 + 0.25 = 12.75, short of Far's surface at 14.5.
    const std::vector<Hit> inside = w.engine.physics().SphereCastAll({0, 0, 9.5f}, 0.25f, {0, 0, 1}, 3, "Enemy");
    ASSERT_EQ(Names(inside), (std::vector<std::string>{"Zone"}));
    EXPECT_EQ(inside[0].distance, 0);

    // With no direction only the overlap at the start counts: 14.6 is 0.4 from Far's centre, under
    // the combined radius of 0.6.
    EXPECT_EQ(Names(w.engine.physics().SphereCastAll({0, 0, 14.6f}, 0.1f, {0, 0, 0}, 5, "Enemy")),
              (std::vector<std::string>{"Far"}));
    // 2.5 from the centres of both Zone and Far, so it touches neither; the length of 5 must not
    // carry it anywhere.
    EXPECT_TRUE(w.engine.physics().SphereCastAll({0, 0, 12.5f}, 0.1f, {0, 0, 0}, 5, "Enemy").empty());
    EXPECT_TRUE(w.engine.physics().SphereCastAll({0, 0, 0}, 1, {0, 0, 1}, 20, "Nobody").empty());
    EXPECT_THROW(w.engine.physics().SphereCastAll({0, 0, 0}, -1, {0, 0, 1}, 1, "Enemy"), std::invalid_argument);
}

TEST_F(SphereCastTest, LayerChangesReachTheCastsByTheNextFrame) {
    auto cast = [&] { return Names(w.engine.physics().SphereCastAll({0, 0, 0}, 1, {0, 0, 1}, 20, "Enemy")); };
    w.engine.scene.SetLocalPosition(pill, {0, 0, 5});
    ASSERT_EQ(cast(), (std::vector<std::string>{"Far", "Pill", "Zone"}));
    // Off the layer: left out at once.
    w.engine.scene.Get(zone).layer = "Default";
    EXPECT_EQ(cast(), (std::vector<std::string>{"Far", "Pill"}));
    // Onto the layer: found from the next frame.
    w.engine.scene.Get(friendly).layer = "Enemy";
    w.engine.Frame(0.02f);
    EXPECT_EQ(cast(), (std::vector<std::string>{"Far", "Pill", "Friend"}));
    // Created on the layer: found at once.
    w.Sphere("Newcomer", 0.5f, false, enemy({0, 0, 12}));
    EXPECT_EQ(cast(), (std::vector<std::string>{"Far", "Pill", "Friend", "Newcomer"}));
}
