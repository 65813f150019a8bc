/*
 * Checks particle effects by asking for the sprites of one moment and looking at them directly,
 * with no scene or engine running. An effect's sprites follow from its name, the time, the world
 * transform and a seed, so two calls can be compared particle by particle. Recipes added to the
 * effect library are found by the same functions that serve the built-in names, and a later Add
 * under the same name takes the earlier one's place. The last test works on bare layers instead
 * and holds the computed reach against the particles emitted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Effects.h"

using namespace Platform;
using namespace Platform::Render;

namespace {

// Starts from an empty vector, so the size of the result is the sprite count of this one emission.
// The fixed seed makes calls with equal arguments comparable.
std::vector<Sprite> At(const char* effect, float time, std::uint64_t seed = 7, const Mat4& world = Mat4(1.0f)) {
    std::vector<Sprite> out;
    EmitEffect(effect, time, world, seed, out);
    return out;
}

}  // namespace

TEST(Effects, BurstsEndAndLoopsKeepGoing) {
    struct Case {
        const char* effect;
        bool loops;
    };
    const Case cases[] = {
        {"spawn", false},       {"pickupTaken", false},      {"plusOne", false},           {"killPlayer", false},
        {"impactSlash", false}, {"impactArrow", false},      {"impactBolt", false},        {"carrierDeath", false},
        {"slash", true},        {"arrowTrail", true},        {"boltTrail", true},          {"speedMark", true},
        {"shieldMark", true},   {"damageMark", true},        {"pickupSpeed", true},        {"pickupShield", true},
        {"pickupDamage", true}, {"pickupChangeSword", true}, {"pickupChangeArcher", true}, {"pickupChangeWizard", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        EXPECT_TRUE(IsKnownEffect(c.effect));
        EXPECT_FALSE(At(c.effect, 0.05f).empty());
        // Half a minute is long past the end of the one-shot effects, while the looping ones must
        // still emit.
        EXPECT_EQ(At(c.effect, 30.0f).empty(), !c.loops);
        for (const Sprite& s : At(c.effect, 0.1f)) {
            // Premultiplied: no channel brighter than full, no more cover than light.
            EXPECT_LE(s.color.a, 1.0f);
            EXPECT_LE(s.color.r, 1.0f);
            EXPECT_GE(s.color.a, 0.0f);
            EXPECT_GT(s.size, 0.0f);
        }
    }
}

TEST(Effects, ParticlesFollowTheEffectObjectAndItsSeedOnly) {
    const Mat4 moved = glm::translate(Mat4(1.0f), Vec3(5, 0, -2));
    const auto here = At("killPlayer", 0.3f);
    const auto again = At("killPlayer", 0.3f);
    const auto there = At("killPlayer", 0.3f, 7, moved);
    const auto other = At("killPlayer", 0.3f, 8);
    // The loop below indexes these lists side by side, so a difference in size has to stop the
    // test here.
    ASSERT_EQ(here.size(), again.size());
    ASSERT_EQ(here.size(), there.size());
    bool differs = false;
    for (std::size_t i = 0; i < here.size(); ++i) {
        // A repeat must match exactly; the moved copy gets a tolerance because its positions go
        // through different float arithmetic.
        EXPECT_EQ(here[i].position, again[i].position);
        EXPECT_LT(glm::length(there[i].position - (here[i].position + Vec3(5, 0, -2))), 1e-4f);
        // One particle in another place is enough, since two seeds may agree on some of them.
        differs |= here[i].position != other[i].position;
    }
    EXPECT_TRUE(differs) << "another seed should scatter the burst differently";
}

TEST(Effects, AnEffectWithoutALookStillSparkles) {
    // A name with no recipe still emits, and goes on at 50 seconds like a loop.
    EXPECT_FALSE(IsKnownEffect("selectionGlow"));
    EXPECT_FALSE(At("selectionGlow", 0.2f).empty());
    EXPECT_FALSE(At("selectionGlow", 50.0f).empty());
    // Before its start even a known effect emits nothing.
    EXPECT_TRUE(At("spawn", -1.0f).empty());
}

TEST(EffectLibrary, AddingANameAgainReplacesItsRecipe) {
    EffectLibrary& library = EffectLibrary::Edit();
    const ParticleLayer glow{.motion = ParticleMotion::Rise, .count = 5, .duration = 0.5f};
    library.Add("test.glow", {{glow}});
    EXPECT_TRUE(IsKnownEffect("test.glow"));
    EXPECT_EQ(At("test.glow", 0.2f).size(), 5u);
    EXPECT_TRUE(At("test.glow", 0.6f).empty()) << "a one-shot layer is over after its duration";
    EXPECT_EQ(EffectLift("test.glow", 1.0f), 0);
    // Two layers of five give 10 sprites; had the recipe been appended to the first, there would
    // be 15. The second value is the lift, which was 0 when left out above.
    library.Add("test.glow", {{glow, glow}, 0.3f});
    EXPECT_EQ(At("test.glow", 0.2f).size(), 10u);
    EXPECT_GT(EffectLift("test.glow", 1.0f), 0.2f);
}

// The frame builder leaves out an effect whose reach is out of view: every
// particle of every motion, at every moment of its life, lies whole within it.
TEST(Effects, EveryParticleStaysWithinTheEffectsReach) {
    // Listed by hand: a motion added to the enum is checked only once it is added here too.
    const ParticleMotion motions[] = {ParticleMotion::Burst, ParticleMotion::Rise,  ParticleMotion::Orbit,
                                      ParticleMotion::Ring,  ParticleMotion::Trail, ParticleMotion::Streak};
    for (const ParticleMotion motion : motions)
        for (const bool loop : {false, true}) {
            ParticleLayer layer;
            layer.motion = motion;
            layer.loop = loop;
            layer.count = 24;
            layer.duration = 1.5f;
            layer.speed = 0.8f;
            layer.gravity = 6;
            layer.height = 0.3f;
            layer.radius = 0.4f;
            layer.size0 = 0.2f;
            layer.stagger = 0.5f;
            const ParticleLayer layers[] = {layer};
            // The reach is in the effect's own units. The world transform doubles them and moves
            // the origin away from zero, hence the comparison with 2 * reach around that origin.
            const float reach = LayersReach(layers);
            const Vec3 origin(5, 1, -2);
            const Mat4 world = glm::scale(glm::translate(Mat4(1.0f), origin), Vec3(2));
            float farthest = 0;
            // Four seconds cover more than two durations of 1.5, so a looping layer is also seen
            // starting over.
            for (float t = 0; t < 4; t += 0.05f) {
                std::vector<Sprite> sprites;
                EmitLayers(layers, t, world, 7, sprites);
                // A square's corner is about 0.707 of its side from its centre, so 0.71 * size
                // counts the sprite's corners and not just its middle.
                for (const Sprite& s : sprites)
                    farthest = std::max(farthest, glm::length(s.position - origin) + 0.71f * s.size);
            }
            EXPECT_LE(farthest, 2 * reach) << "motion " << static_cast<int>(motion) << (loop ? ", looping" : "");
        }
}
