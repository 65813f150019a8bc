/*
 * Follows power-up carriers from spawn to pick-up: the rhythm and place in which they appear, what
 * they drop when killed, and when the drop can first be touched. Each test fills in the game setup
 * of a CarrierWorld, steps it in frames of 1/64 s and looks at the resulting scene objects. Random
 * choices are predicted by copying the engine's generator before the run and making the same draws
 * in the same order. Delays are checked a few frames before and after they are due.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/systems/powerups/CarrierWorld.h"
#include "game/behaviours/PowerupFXController.h"

using namespace Platform;
using namespace Ecs;
using namespace CarrierTest;

namespace {

// The inverse of kFrame; the two must change together, or loops given in seconds would cover the
// wrong time.
constexpr int kRunsPerSecond = 64;

Vec3 Position(const CarrierWorld& w, ObjectRef o) { return w.engine.scene.WorldPosition(o); }

// A quaternion and its negative describe the same rotation, hence the absolute value. The
// tolerance admits about half a degree, while an unrotated copy of a template turned by 30 degrees
// gives cos 15°, about 0.966, and is rejected.
bool SameRotation(Quat a, Quat b) { return std::abs(glm::dot(a, b)) > 1 - 1e-5f; }

// Reports every trigger contact its object's sphere receives.
class ContactRecorder : public BehaviourOf<ContactRecorder> {
public:
    std::vector<std::string> tags;
    // Repeated contacts are appended too, so a test comparing the whole list also notices a second
    // touch.
    void OnTriggerEnter(const TriggerContact& contact) override { tags.push_back(contact.otherTag); }
};

}  // namespace

TEST(NeutralPowerupSpawnSystem, FirstExpiryOnlyStartsTheRhythmThenOneCarrierPerInterval) {
    struct Case {
        float count;
        std::vector<int> spawnRuns;  // 0-based runs of 1/64 s that create a carrier
        float timerAtEnd;
        bool firstSpawn;
    };
    // With [5, 5] the first run sets the timer to 5; it expires when it goes
    // below 0, one frame after reaching exactly 0: 321 runs later.
    const Case cases[] = {
        {0, {}, 0, false},
        {2, {321, 642}, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("powerupMaxCount " + std::to_string(c.count));
        CarrierWorld w;
        w.AddPlayer({0, 0, 0});
        w.Setup().powerupMaxCount = c.count;
        w.Setup().powerupSpawnRateMin = 5;
        w.Setup().powerupSpawnRateMax = 5;

        w.Run();
        EXPECT_TRUE(w.Carriers().empty()) << "the first expiry creates nothing";
        // With nothing to spawn the timer is not even set, so it stays at 0.
        EXPECT_EQ(w.Setup().powerupRandomTimer, c.count > 0 ? 5 : 0);

        std::vector<int> spawnRuns;
        // The run above was number 0, so counting goes on from 1 and matches the 0-based numbers
        // in the table.
        for (int run = 1; run < 12 * kRunsPerSecond; ++run) {
            const std::size_t before = w.Carriers().size();
            w.Run();
            if (w.Carriers().size() > before) spawnRuns.push_back(run);
        }
        EXPECT_EQ(spawnRuns, c.spawnRuns);
        // The setup's count is used up as carriers appear and so holds how many are still to come.
        EXPECT_EQ(w.Setup().powerupMaxCount, 0);
        // Once the count is used up the timer no longer counts down.
        EXPECT_EQ(w.Setup().powerupRandomTimer, c.timerAtEnd);
        // The last carrier comes at run 642 and the loop ends at 767. A timer still counting would
        // have dropped from 5 to about 3.05 by then.
        EXPECT_EQ(w.spawn.firstSpawn, c.firstSpawn);
        EXPECT_EQ(w.engine.telemetry.Get("carriers"), static_cast<int>(c.spawnRuns.size()));
    }
}

TEST(NeutralPowerupSpawnSystem, DrawsTheIntervalThenTheTemplateThenTheNextInterval) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CarrierWorld w(seed);
        w.AddPlayer({1, 0, 1});
        w.Setup().powerupMaxCount = 1;
        w.Setup().powerupSpawnRateMin = 4;
        w.Setup().powerupSpawnRateMax = 6;
        // A copy, so drawing from it leaves the engine's generator untouched. It has to be taken
        // after the world is built and before the first run, or the two sequences would no longer
        // line up.
        Random reference = w.engine.random;
        const float firstInterval = reference.Range(4.0f, 6.0f);
        // The draws must stay in this order: swapping the template and the second interval would
        // use up different numbers and give other values for most seeds.
        const int k = reference.Range(0, 3);
        const float nextInterval = reference.Range(4.0f, 6.0f);

        w.Run();
        EXPECT_EQ(w.Setup().powerupRandomTimer, firstInterval);
        // Seven seconds cover the longest possible interval of 6. Stopping on the very run that
        // creates the carrier matters, because the new interval is compared exactly below and the
        // next run would already reduce it.
        for (int run = 0; run < 7 * kRunsPerSecond && w.Carriers().empty(); ++run) w.Run();

        const auto carriers = w.Carriers();
        ASSERT_EQ(carriers.size(), 1u);
        EXPECT_EQ(w.engine.scene.Get(carriers[0]).name, w.carrierNames[static_cast<std::size_t>(k)]);
        EXPECT_TRUE(SameRotation(w.engine.scene.WorldRotation(carriers[0]), TemplateRotation()));
        EXPECT_EQ(w.Setup().powerupRandomTimer, nextInterval);
    }
}

// Both ground axes follow one rule on their own: a positive coordinate is lowered by 2, any other
// is raised by 2, and the result is held within 4 of the centre. The player's height is ignored,
// so (3.5, 0.3, -1) gives (1.5, 0, 1), and a z of -7 becomes -5 and then -4. Without a player the
// result is the same as for one at the origin.
TEST(NeutralPowerupSpawnSystem, PlacesTheCarrierTwoUnitsFromThePlayerInsideTheSquare) {
    struct Case {
        const char* name;
        bool player;
        Vec3 playerAt;
        Vec3 carrierAt;
    };
    const Case cases[] = {
        {"positive x, negative z", true, {3.5f, 0.3f, -1}, {1.5f, 0, 1}},
        {"z clamped from -5 to -4", true, {5.9f, 0, -7}, {3.9f, 0, -4}},
        {"origin counts as not positive", true, {0, 0, 0}, {2, 0, 2}},
        {"x clamped from 5 to 4", true, {-3, 0, 7}, {-1, 0, 4}},
        {"player's crowd eliminated", false, {}, {2, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarrierWorld w;
        if (c.player) w.AddPlayer(c.playerAt);
        w.Setup().powerupMaxCount = 1;
        w.Run();  // starts the rhythm with an interval of 0
        // An interval of 0 falls below zero on the very next run, so this one creates the carrier.
        w.Run();
        const auto carriers = w.Carriers();
        ASSERT_EQ(carriers.size(), 1u);
        EXPECT_TRUE(Near(Position(w, carriers[0]), c.carrierAt));
        EXPECT_TRUE(w.engine.scene.Parent(carriers[0]).IsNull());
    }
}

TEST(PowerupMobDeathSystem, TwoCarriersKilledInOneRunDropIndependentPickups) {
    CarrierWorld w(9);
    const Carrier first = w.AddCarrier({1, 0, 2});
    const Carrier second = w.AddCarrier({-3, 0.5f, 1});
    // A dead unit is no carrier: it keeps its death event for the death system.
    const Entity unit = w.world.NewEntity();
    // The unit even shares the first carrier's object, so it can be told from a carrier by its
    // entity's records but not by its transform.
    w.world.Get<TransformComponent>(unit).transform = TransformRef{first.object};
    w.world.Get<DeathEvent>(unit);
    Random reference = w.engine.random;
    // One draw for each carrier, in the order they were added; the pick-up names are checked
    // against these in the same order.
    const int k1 = reference.Range(0, 4);
    const int k2 = reference.Range(0, 4);

    // One is killed by the player's crowd and the other by a rival, and both are expected to drop.
    w.world.Get<DeathEvent>(first.entity).playerId = 0;
    w.world.Get<DeathEvent>(second.entity).playerId = 2;
    w.Run();

    const auto pickups = w.Pickups();
    ASSERT_EQ(pickups.size(), 2u);
    const Carrier carriers[] = {first, second};
    const int kinds[] = {k1, k2};
    // A pick-up appears 0.2 above its carrier: heights 0 and 0.5 become 0.2 and 0.7, with x and z
    // unchanged.
    const Vec3 at[] = {{1, 0.2f, 2}, {-3, 0.7f, 1}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("carrier " + std::to_string(i));
        EXPECT_EQ(w.engine.scene.Get(pickups[i]).name, w.pickupNames[static_cast<std::size_t>(kinds[i])]);
        EXPECT_TRUE(Near(Position(w, pickups[i]), at[i]));
        EXPECT_TRUE(SameRotation(w.engine.scene.WorldRotation(pickups[i]), TemplateRotation()));
        // The entity goes in the same run as the drop, while the object stays behind to play its
        // animation.
        EXPECT_FALSE(carriers[i].entity.IsAlive());
        EXPECT_EQ(w.engine.scene.Get(carriers[i].body).animator()->state, "Death");
    }
    EXPECT_TRUE(w.world.Has<DeathEvent>(unit));
    EXPECT_EQ(w.engine.telemetry.Get("carriersKilled"), 2);
    EXPECT_EQ(w.engine.telemetry.Get("pickups"), 2);
    // Which tags come up depends on the draws, so the test adds up all four and compares the sum
    // with the number of drops.
    std::int64_t byTag = 0;
    for (const char* tag : {"SpeedBoost", "ShieldBoost", "DamageBoost", "ChangeType"})
        byTag += w.engine.telemetry.Get(std::string("pickup.") + tag);
    EXPECT_EQ(byTag, 2);

    w.Run();
    EXPECT_EQ(w.Pickups().size(), 2u) << "a carrier drops once";

    // The death animation shows for half a second, then the object goes.
    w.Wait(0.5f - 2 * kFrame);
    EXPECT_TRUE(w.engine.scene.Exists(first.object));
    EXPECT_TRUE(w.engine.scene.Exists(second.object));
    // Half a second is 32 frames. The checks above were made 31 frames after the kill, and these
    // four bring it to 35, so a frame of difference in scheduling does not matter.
    w.Wait(4 * kFrame);
    EXPECT_FALSE(w.engine.scene.Exists(first.object));
    EXPECT_FALSE(w.engine.scene.Exists(second.object));
}

TEST(PowerupFXController, APickupCannotBeTouchedUntilItsSpawnTimeHasPassed) {
    struct Case {
        const char* name;
        float spawnTime;  // negative: the default
        float expected;
    };
    const Case cases[] = {{"default", -1, 0.25f}, {"authored", 0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarrierWorld w;
        const TemplateRef speed = w.Setup().powerupObjects[0];
        // Set on the template before it is instantiated, so that the new pick-up starts out with
        // the changed value.
        if (c.spawnTime >= 0) w.engine.GetBehaviour<PowerupFXController>(speed.object)->spawnTime = c.spawnTime;
        // Placed before the pick-up and not moved afterwards. Its sphere of radius 0.5 already
        // overlaps the spot 0.2 above it, so the contact has to come from the capsule being
        // enabled and not from movement.
        const ObjectRef crowd = w.engine.CreateObject({.name = "Crowd", .localPosition = {0, 0, 0}});
        w.engine.scene.Get(crowd).Add(SphereCollider{.radius = 0.5f, .isTrigger = true});
        auto& contacts = w.engine.AddBehaviour<ContactRecorder>(crowd);
        const ObjectRef pickup = w.engine.Instantiate(speed, {.position = {0, 0.2f, 0}});

        // Stops two frames early; the wait further down ends two frames late. For 0.25 s, or 16
        // frames, the checks therefore fall at 14 and 18.
        w.Wait(c.expected - 2 * kFrame);
        EXPECT_TRUE(contacts.tags.empty()) << "the crowd stood on the pick-up from the start";
        EXPECT_FALSE(w.engine.scene.Get(pickup).capsule()->enabled);
        EXPECT_NE(w.engine.GetBehaviour<PowerupFXController>(pickup), nullptr);

        w.Wait(4 * kFrame);
        EXPECT_TRUE(w.engine.scene.Get(pickup).capsule()->enabled);
        // Comparing the whole list also proves that there was exactly one contact.
        EXPECT_EQ(contacts.tags, std::vector<std::string>{"SpeedBoost"});
        EXPECT_EQ(w.engine.GetBehaviour<PowerupFXController>(pickup), nullptr) << "its work is done";
        EXPECT_TRUE(w.engine.scene.Exists(pickup));
    }
}
