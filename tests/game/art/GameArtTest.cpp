#include <gtest/gtest.h>

#include <algorithm>

#include "game/art/GameArt.h"
#include "platform/render/Effects.h"
#include "platform/render/Shapes.h"

using namespace Platform;
using namespace Platform::Render;

TEST(GameArt, RegisteringAgainChangesNothing) {
    Ecs::RegisterGameArt();
    // The baseline is read after a first registration, so it holds whether or not an earlier test
    // already filled the library.
    const std::uint32_t generation = ShapeLibrary::Get().Generation();
    const std::size_t count = ShapeLibrary::Get().Count();
    Ecs::RegisterGameArt();
    EXPECT_EQ(ShapeLibrary::Get().Generation(), generation);
    EXPECT_EQ(ShapeLibrary::Get().Count(), count);
}

TEST(GameArt, EveryPickupIsACoinFacingTheCameraWithASparkleOfItsName) {
    Ecs::RegisterGameArt();
    int coins = 0;
    for (const Shape& s : ShapeLibrary::Get().All()) {
        // A visible halo is what marks a shape as a coin here; the rest are skipped.
        if (s.halo.a == 0) continue;
        SCOPED_TRACE(s.name);
        ++coins;
        EXPECT_GT(s.shadow, 0);
        ASSERT_TRUE(IsKnownEffect(s.name));
        std::vector<Sprite> sparkle;
        // Sampled as late as 30 to show that the sparkle does not run out, unlike the death burst
        // below.
        EmitEffect(s.name, 30.0f, Mat4(1.0f), 1, sparkle);
        EXPECT_FALSE(sparkle.empty()) << "a pick-up sparkles for as long as it lies there";
    }
    // Pins the number, since the loop would pass if it skipped every shape.
    EXPECT_EQ(coins, 6);
}

TEST(GameArt, AFallenSoldiersBurstIsInItsCrowdsColourAndEnds) {
    Ecs::RegisterGameArt();
    const Color red{0.9f, 0.1f, 0.1f, 1};
    std::vector<Sprite> burst;
    EmitDeathBurst(red, 0.5f, Mat4(1.0f), 3, burst);
    ASSERT_FALSE(burst.empty());
    int reddish = 0;
    // Each comparison adds 0 or 1. The crowd's red counts, as 0.9 exceeds twice 0.1, while a grey
    // chip with equal red and green does not.
    for (const Sprite& s : burst) reddish += s.color.r > 2 * s.color.g;
    EXPECT_GT(reddish, 0) << "some chips should carry the crowd's colour";
    std::vector<Sprite> later;
    EmitDeathBurst(red, 0.8f, Mat4(1.0f), 3, later);
    EXPECT_TRUE(later.empty());
}

// A soldier far off is drawn as its stand-in: one of at most 60 triangles that
// stands where the soldier stands, as tall and as wide, in the same colours.
TEST(GameArt, EverySoldierHasALowDetailStandInOfItsSizeAndColours) {
    Ecs::RegisterGameArt();
    const ShapeLibrary& shapes = ShapeLibrary::Get();
    for (const char* name : {"soldierSword", "soldierArcher", "soldierWizard", "soldierNeutral"}) {
        SCOPED_TRACE(name);
        const Shape& full = shapes[shapes.Find(name)];
        ASSERT_FALSE(full.lowDetail.empty());
        const ShapeId id = shapes.Find(full.lowDetail);
        // Has to hold before the id is used as an index on the next line.
        ASSERT_NE(id, kNoShape);
        const Shape& far = shapes[id];
        EXPECT_LE(far.mesh.Triangles(), 60u);
        EXPECT_GT(full.lowDetailBelow, 0);
        EXPECT_TRUE(far.lowDetail.empty()) << "a stand-in is the last word";
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(far.bounds.min[axis], full.bounds.min[axis], 0.03f) << "axis " << axis;
            EXPECT_NEAR(far.bounds.max[axis], full.bounds.max[axis], 0.03f) << "axis " << axis;
        }
        // Whatever takes the wearer's colour in the soldier takes it in the stand-in.
        const auto worn = [](const Mesh& m) {
            return std::any_of(m.vertices.begin(), m.vertices.end(), [](const Vertex& v) { return v.tint > 0; });
        };
        EXPECT_EQ(worn(far.mesh), worn(full.mesh));
    }
}
