// The profile overlay as the window shows it: a match drawn by GameView off
// the screen, with the overlay toggled on and off. The drawing runs in a child
// of this test program under a virtual display of its own, as the program's
// pictures are taken. Set THRONG_PROFILE_PICTURE to a file name to keep the
// picture with the overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "app/GameView.h"
#include "platform/gl/GlRenderer.h"
#include "platform/render/Png.h"
#include "platform/window/GlfwWindow.h"
#include "support/BotGame.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

using namespace Platform;

namespace {

constexpr int kCorner = 150;  // pixels of the top left corner the overlay covers at least

double Light(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return (p[0] + p[1] + p[2]) / 3.0;
}

constexpr const char* kChild = "THRONG_PROFILE_OVERLAY_CHILD=1";

}  // namespace

TEST(ProfileOverlay, ShowsItsFiguresOverTheGameInTheTopLeftCorner) {
    if (!std::getenv("THRONG_PROFILE_OVERLAY_CHILD")) {
        TestSupport::TempDir dir{"overlay"};
        const TestSupport::Outcome child = TestSupport::RunThisUnderDisplay(dir.Path(), "ProfileOverlay.*", kChild);
        EXPECT_EQ(child.status, 0) << child.out << child.err;
        return;
    }
    ASSERT_TRUE(GlfwWindow::DisplayAvailable());
    constexpr int kWidth = 450, kHeight = 800;
    const Vec2 size(kWidth, kHeight);
    GlfwWindow window(WindowDesc{.width = 64, .height = 64, .visible = false, .samples = 0});
    TestSupport::BotGame game(3, 1);
    App::GameView view(THRONG_DEFAULT_DATA_DIR);
    Gl::OffscreenTarget target(kWidth, kHeight);
    App::GameView::Fit(game.engine, size);

    view.ToggleProfile(game.engine);
    target.Bind();
    for (int frame = 0; frame < 100; ++frame) {
        game.engine.Frame(1.0f / 60);
        view.Draw(game.engine, size);
    }
    const std::vector<std::uint8_t> shown = target.ReadPixels();
    ASSERT_FALSE(view.Profile().Rows().empty());
    if (const char* keep = std::getenv("THRONG_PROFILE_PICTURE")) Render::WritePng(keep, kWidth, kHeight, shown);

    view.ToggleProfile(game.engine);
    target.Bind();
    view.Draw(game.engine, size);  // the same frame without it
    const std::vector<std::uint8_t> hidden = target.ReadPixels();

    int changed = 0, brightShown = 0, brightHidden = 0;
    for (int y = 8; y < kCorner; ++y)
        for (int x = 8; x < kCorner; ++x) {
            const double a = Light(shown, kWidth, x, y), b = Light(hidden, kWidth, x, y);
            changed += std::abs(a - b) > 30;
            brightShown += a > 215;
            brightHidden += b > 215;
        }
    const int pixels = (kCorner - 8) * (kCorner - 8);
    EXPECT_GT(changed, pixels / 3);              // a dark box over the corner
    EXPECT_GT(brightShown, brightHidden + 150);  // with light text in it
}
