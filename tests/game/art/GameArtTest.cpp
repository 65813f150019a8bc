#include <gtest/gtest.h>

#include "game/art/GameArt.h"
#include "platform/render/Effects.h"
#include "platform/render/Shapes.h"

using namespace Platform;
using namespace Platform::Render;

TEST(GameArt, RegisteringAgainChangesNothing) {
    Ecs::RegisterGameArt();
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
        if (s.halo.a == 0) continue;
        SCOPED_TRACE(s.name);
        ++coins;
        EXPECT_GT(s.shadow, 0);
        ASSERT_TRUE(IsKnownEffect(s.name));
        std::vector<Sprite> sparkle;
        EmitEffect(s.name, 30.0f, Mat4(1.0f), 1, sparkle);
        EXPECT_FALSE(sparkle.empty()) << "a pick-up sparkles for as long as it lies there";
    }
    EXPECT_EQ(coins, 6);
}

TEST(GameArt, AFallenSoldiersBurstIsInItsCrowdsColourAndEnds) {
    Ecs::RegisterGameArt();
    const Color red{0.9f, 0.1f, 0.1f, 1};
    std::vector<Sprite> burst;
    EmitDeathBurst(red, 0.5f, Mat4(1.0f), 3, burst);
    ASSERT_FALSE(burst.empty());
    int reddish = 0;
    for (const Sprite& s : burst) reddish += s.color.r > 2 * s.color.g;
    EXPECT_GT(reddish, 0) << "some chips should carry the crowd's colour";
    std::vector<Sprite> later;
    EmitDeathBurst(red, 0.8f, Mat4(1.0f), 3, later);
    EXPECT_TRUE(later.empty());
}
