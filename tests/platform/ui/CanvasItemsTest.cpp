#include <gtest/gtest.h>

#include <vector>

#include "scene/Engine.h"
#include "ui/CanvasItems.h"

using namespace Platform;

TEST(ScreenFit, TheReferenceScreenFitsWholeAndTheRestExtendsIt) {
    struct Case {
        Vec2 framebuffer;
        Vec2 screen;
    };
    const Case cases[] = {
        {{1080, 1920}, {1080, 1920}},
        {{540, 960}, {1080, 1920}},
        {{390, 844}, {1080, 844 * 1080 / 390.0f}},   // a tall phone: taller than the reference
        {{1280, 720}, {1280 * 1920 / 720.0f, 1920}}, // landscape: wider
        {{0, 0}, {1080, 1920}},                      // minimised
    };
    for (const Case& c : cases) {
        const ScreenFit fit = FitScreen(c.framebuffer);
        EXPECT_NEAR(fit.screen.x, c.screen.x, 0.01f) << c.framebuffer.x << "x" << c.framebuffer.y;
        EXPECT_NEAR(fit.screen.y, c.screen.y, 0.01f) << c.framebuffer.x << "x" << c.framebuffer.y;
        if (c.framebuffer.x > 0) {
            EXPECT_NEAR(fit.screen.x * fit.pixelsPerUnit, c.framebuffer.x, 0.01f);
        }
    }
}

TEST(ScreenFit, CanvasesAreCentredOnTheScreenAndLabelsPlacedInScreenPixelsStayPut) {
    Engine engine;
    ObjectRef ui = engine.CreateObject({.name = "UI", .localPosition = {10, 0, 0}});
    engine.scene.Get(ui).canvas = Canvas{};
    ObjectRef label = engine.CreateObject({.name = "Label", .parent = ui});
    engine.screen = {3413, 1920};
    PlaceCanvases(engine.scene, engine.screen);
    PlaceCanvases(engine.scene, engine.screen);
    EXPECT_NEAR(engine.scene.LocalPosition(ui).x, 10 + (3413 - 1080) / 2.0f, 1e-3f);
    // A label put at a screen point through its world position is drawn there.
    engine.scene.SetWorldPosition(label, {2000, 700, 3});
    std::vector<CanvasItem> items;
    CollectCanvasItems(engine.scene, items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NEAR(items[1].position.x, 2000, 1e-3f);
    // Back to the reference screen, the canvas is back where it was authored.
    engine.screen = {1080, 1920};
    engine.Frame(0.01f);
    EXPECT_NEAR(engine.scene.LocalPosition(ui).x, 10, 1e-3f);
}
