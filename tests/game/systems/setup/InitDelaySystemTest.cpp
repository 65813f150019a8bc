/*
 * Runs a level whose first frame lasts 0.016, 0.25 or 0.3 seconds and checks whether the crowd
 * leaders receive a UnitsChangedEvent. The 0.25 case still gets the request and the 0.3 case does
 * not, either then or in the 30 frames that follow. In each case doneSecond becomes true by the
 * end.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/systems/setup/SetupScene.h"

using namespace Platform;
using namespace Ecs;
using SetupTest::SetupScene;

TEST(InitDelaySystem, FirstFrameTimeDecidesWhetherTheStartLayoutIsRequested) {
    struct Case {
        float firstFrame;
        bool requested;
    };
    const Case cases[] = {{0.016f, true}, {0.25f, true}, {0.3f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("first frame " + std::to_string(c.firstFrame) + " s");
        SetupScene s;
        s.engine.time.maximumDeltaTime = 1;  // let the long first frames through unclamped
        s.Start();
        s.Frame(c.firstFrame);
        EcsWorld& world = s.World();
        const auto crowds = s.Crowds();
        ASSERT_EQ(crowds.size(), 4u);
        for (Entity leader : crowds) {
            ASSERT_EQ(world.Has<UnitsChangedEvent>(leader), c.requested);
            if (c.requested) {
                EXPECT_EQ(world.Get<UnitsChangedEvent>(leader).playerId, 0);
            }
        }
        EXPECT_EQ(s.initDelay->doneFirst, c.requested);

        // Once at most: no second request however long the level goes on.
        for (Entity leader : crowds) world.Del<UnitsChangedEvent>(leader);
        // The events were deleted just before, so one seen after these frames could only be a new
        // request.
        for (int i = 0; i < 30; ++i) s.Frame();
        for (Entity leader : crowds) EXPECT_FALSE(world.Has<UnitsChangedEvent>(leader));
        EXPECT_TRUE(s.initDelay->doneSecond);
    }
}
