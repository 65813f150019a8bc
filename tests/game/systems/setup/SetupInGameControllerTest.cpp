#include <gtest/gtest.h>

#include "game/systems/setup/SetupScene.h"

using namespace Platform;
using namespace Ecs;
using SetupTest::SetupScene;

// The game controller's pipeline places the level while it initialises and
// links units before their crowds on the first run.
TEST(SetupInGameController, FirstFrameLeavesEveryCrowdLinked) {
    SetupScene s;
    s.StartWithController();
    s.Frame();
    EcsWorld& world = s.World();
    EXPECT_FALSE(world.Has<NewObjectEvent>(s.EntityOf(s.levelObject)));
    const auto crowds = s.Crowds();
    ASSERT_EQ(crowds.size(), 4u);
    for (std::size_t i = 0; i < crowds.size(); ++i) {
        const auto& crowd = world.Get<UnitParentComponent>(crowds[i]);
        SCOPED_TRACE(crowd.playerName);
        EXPECT_EQ(crowd.playerId, static_cast<int>(i));
        ASSERT_EQ(crowd.entities.size(), static_cast<std::size_t>(crowd.unitsCount));
        for (Entity unit : crowd.entities) EXPECT_EQ(world.Get<UnitComponent>(unit).parentEntity, crowds[i]);
    }
}
