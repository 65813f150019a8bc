// A view whose shaders are asked about only at its first draw (as the page
// makes it, so that their compiling overlaps the data's loading) must draw
// what a view that waited for them at once draws: the uniforms it looks up
// after the wait are the ones every draw uses. The drawing runs in a child of
// this test program under a virtual display of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/GameView.h"
#include "platform/gl/GlRenderer.h"
#include "platform/window/GlfwWindow.h"
#include "support/BotGame.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

using namespace Platform;

TEST(ShaderCheck, AViewThatChecksItsShadersAtItsFirstDrawDrawsTheSamePicture) {
    if (!std::getenv("THRONG_SHADER_CHECK_CHILD")) {
        TestSupport::TempDir dir{"shaders"};
        const TestSupport::Outcome child =
            TestSupport::RunThisUnderDisplay(dir.Path(), "ShaderCheck.*", "THRONG_SHADER_CHECK_CHILD=1");
        EXPECT_EQ(child.status, 0) << child.out << child.err;
        return;
    }
    ASSERT_TRUE(GlfwWindow::DisplayAvailable());
    constexpr int kWidth = 300, kHeight = 520;
    const Vec2 size(kWidth, kHeight);
    GlfwWindow window(WindowDesc{.width = 64, .height = 64, .visible = false, .samples = 0});
    TestSupport::BotGame game(5, 1);
    for (int frame = 0; frame < 120; ++frame) game.engine.Frame(1.0f / 60);
    App::GameView::Fit(game.engine, size);
    Gl::OffscreenTarget target(kWidth, kHeight);

    const auto picture = [&](bool checkShadersLater) {
        App::GameView view(THRONG_DEFAULT_DATA_DIR, true, checkShadersLater);
        target.Bind();
        view.Draw(game.engine, size);
        return target.ReadPixels();
    };
    const std::vector<std::uint8_t> atOnce = picture(false), later = picture(true);
    ASSERT_EQ(atOnce.size(), later.size());
    EXPECT_TRUE(atOnce == later);
    // Not an empty frame: the match's colours are in it.
    std::size_t differentFromFirst = 0;
    for (std::size_t i = 0; i < atOnce.size(); i += 4) differentFromFirst += atOnce[i] != atOnce[0];
    EXPECT_GT(differentFromFirst, atOnce.size() / 4 / 10);
}
