/*
 * Checks where canvas content ends up on screens of different shapes and in which order it is
 * drawn. A framebuffer is first fitted to a screen in layout units, PlaceCanvases then shifts
 * canvases and anchored objects for that screen, and CollectCanvasItems lists the result in
 * drawing order. The tests read positions from that list by index, which works because a parent
 * precedes its children. Placement is often run twice, since it must give the same result however
 * often it is repeated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/ui/CanvasItems.h"
#include "platform/ui/Picking.h"

using namespace Platform;

// The smaller of the two ratios to 1080 x 1920 sets the scale, and the other side grows. For 390 x
// 844 the ratios are 0.361 and 0.440, so the width stays 1080 and the height becomes 844 / 0.361,
// about 2337. For 1280 x 720 the height decides with 0.375, and the width becomes about 3413.
TEST(ScreenFit, TheReferenceScreenFitsWholeAndTheRestExtendsIt) {
    struct Case {
        Vec2 framebuffer;
        Vec2 screen;
    };
    const Case cases[] = {
        {{1080, 1920}, {1080, 1920}},
        {{540, 960}, {1080, 1920}},
        {{390, 844}, {1080, 844 * 1080 / 390.0f}},    // a tall phone: taller than the reference
        {{1280, 720}, {1280 * 1920 / 720.0f, 1920}},  // landscape: wider
        {{0, 0}, {1080, 1920}},                       // minimised
    };
    for (const Case& c : cases) {
        const ScreenFit fit = FitScreen(c.framebuffer);
        EXPECT_NEAR(fit.screen.x, c.screen.x, 0.01f) << c.framebuffer.x << "x" << c.framebuffer.y;
        EXPECT_NEAR(fit.screen.y, c.screen.y, 0.01f) << c.framebuffer.x << "x" << c.framebuffer.y;
        // A minimised window still gets the reference screen, 1080 wide, which no usable scale
        // maps back to 0 pixels, so that row skips this check.
        if (c.framebuffer.x > 0) {
            EXPECT_NEAR(fit.screen.x * fit.pixelsPerUnit, c.framebuffer.x, 0.01f);
        }
    }
}

TEST(ScreenFit, CanvasesAreCentredOnTheScreenAndLabelsPlacedInScreenPixelsStayPut) {
    Engine engine;
    ObjectRef ui = engine.CreateObject({.name = "UI", .localPosition = {10, 0, 0}});
    engine.scene.Get(ui).Add(Canvas{});
    ObjectRef label = engine.CreateObject({.name = "Label", .parent = ui});
    engine.screen = {3413, 1920};
    PlaceCanvases(engine.scene, engine.screen);
    // The second call must not shift the canvas again: x stays at 10 + 1166.5 = 1176.5, where
    // adding the offset twice would give 2343.
    PlaceCanvases(engine.scene, engine.screen);
    EXPECT_NEAR(engine.scene.LocalPosition(ui).x, 10 + (3413 - 1080) / 2.0f, 1e-3f);
    // A label put at a screen point through its world position is drawn there.
    engine.scene.SetWorldPosition(label, {2000, 700, 3});
    std::vector<CanvasItem> items;
    CollectCanvasItems(engine.scene, items);
    // The canvas object and the label each yield an item, though neither has anything to draw; the
    // label is the second.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NEAR(items[1].position.x, 2000, 1e-3f);
    // Back to the reference screen, the canvas is back where it was authored.
    engine.screen = {1080, 1920};
    // No explicit placement here: the frame itself has to notice the new screen size and move the
    // canvas back.
    engine.Frame(0.01f);
    EXPECT_NEAR(engine.scene.LocalPosition(ui).x, 10, 1e-3f);
}

// The expected point is the authored one plus the anchor times the extra screen size. On 3413 x
// 1920 the extra width is 2333, so anchor x = 1 gives 2433, 0.5 gives 1266.5 and 0 leaves 100. The
// canvas itself moves by half the extra, 1166.5, so a left-anchored badge needs a local x of
// -1066.5 to stay at 100.
TEST(Anchors, AnchoredObjectsKeepToTheirCornerOfAnyScreenAndTapsFindThemThere) {
    // A layout object at (100, 1800) of the 1080 x 1920 layout, anchored to each
    // point in turn: on a wider or taller screen it keeps its distance from it.
    struct Case {
        Vec2 at;
        Vec2 screen;
        Vec2 drawn;
    };
    const Case cases[] = {
        {{0, 1}, {3413, 1920}, {100, 1800}},                               // landscape, top-left
        {{1, 1}, {3413, 1920}, {100 + 3413 - 1080, 1800}},                 // landscape, top-right
        {{0.5f, 0.5f}, {3413, 1920}, {100 + (3413 - 1080) / 2.0f, 1800}},  // the middle, as the layer
        {{0, 1}, {1080, 2337}, {100, 1800 + 2337 - 1920}},                 // a tall phone, top-left
        {{1, 0}, {1080, 2337}, {100, 1800}},                               // a tall phone, bottom-right
        {{0, 1}, {1080, 1920}, {100, 1800}},                               // the layout's own screen
    };
    for (const Case& c : cases) {
        Engine engine;
        ObjectRef ui = engine.CreateObject({.name = "UI"});
        engine.scene.Get(ui).Add(Canvas{});
        // The plain object between canvas and badge makes sure that an anchor works below the
        // canvas's direct children too.
        ObjectRef hud = engine.CreateObject({.name = "HUD", .parent = ui});
        ObjectRef badge = engine.CreateObject({.name = "Badge", .parent = hud, .localPosition = {100, 1800, 0}});
        engine.scene.Get(badge).Add(Anchor{.at = c.at});
        engine.scene.Get(badge).Add(Panel{.size = {80, 60}});
        engine.CreateObject({.name = "Icon", .parent = badge, .localPosition = {-20, 0, 0}});
        engine.screen = c.screen;
        // Placed twice so that an offset added to an already shifted position would show.
        for (int twice = 0; twice < 2; ++twice) PlaceCanvases(engine.scene, engine.screen);
        std::vector<CanvasItem> items;
        CollectCanvasItems(engine.scene, items);
        // In order: UI, HUD, Badge, Icon. Indices 2 and 3 below are the badge and its child.
        ASSERT_EQ(items.size(), 4u);
        const std::string row = "anchor (" + std::to_string(c.at.x) + ", " + std::to_string(c.at.y) + ") on " +
                                std::to_string(int(c.screen.x)) + "x" + std::to_string(int(c.screen.y));
        EXPECT_NEAR(items[2].position.x, c.drawn.x, 1e-2f) << row;
        EXPECT_NEAR(items[2].position.y, c.drawn.y, 1e-2f) << row;
        EXPECT_NEAR(items[3].position.x, c.drawn.x - 20, 1e-2f) << row << ": its children go with it";
        // The panel reaches 40 by 30 from its centre, so a point 30 right and 20 up is inside it.
        // Picking must use the shifted place, not the authored one.
        EXPECT_EQ(PickAt(engine.scene, engine.screen, c.drawn + Vec2(30, 20)), badge) << row;
        // Back on the layout's screen it stands where it was authored.
        engine.screen = kReferenceScreen;
        PlaceCanvases(engine.scene, engine.screen);
        // The local position is compared here, not the drawn one: the shifts must not have worn
        // away the authored values.
        EXPECT_NEAR(engine.scene.LocalPosition(badge).x, 100, 1e-2f) << row;
        EXPECT_NEAR(engine.scene.LocalPosition(badge).y, 1800, 1e-2f) << row;
    }
}

// The copy is made after the frame and collected without another placement, so Instantiate has to
// leave it anchored already. Otherwise it would show in the wrong place until the next frame.
TEST(Anchors, AnAnchoredObjectMadeFromATemplateGoesToItsCornerAtOnce) {
    Engine engine;
    ObjectRef ui = engine.CreateObject({.name = "UI"});
    engine.scene.Get(ui).Add(Canvas{});
    TemplateRef badge = engine.CreateTemplate("Badge");
    engine.scene.Get(badge.object).Add(Anchor{.at = {1, 1}});
    engine.screen = {3413, 1920};
    engine.Frame(0.01f);
    ObjectRef made = engine.Instantiate(badge, {.parent = ui, .worldPose = false});
    std::vector<CanvasItem> items;
    CollectCanvasItems(engine.scene, items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].object, made);
    // The template was authored at the origin, so anchor (1, 1) puts it at the full extra width,
    // 2333, of which the canvas's own shift supplies half.
    EXPECT_NEAR(items[1].position.x, 3413 - 1080, 1e-2f);
}

// Siblings are drawn from the farthest to the nearest, and equal depths keep sibling order: depths
// 4, 9, 2, 9 give L1, L3, L0, L2. The sort stays among siblings. UI and Labels, at depth 0, still
// come before the labels they contain, and First and Second, which tie at 0, follow the whole
// Labels subtree in the order they were made.
TEST(CanvasOrder, OfLabelsPlacedAtDepthsTheNearestIsDrawnLastAndAuthoredSiblingsKeepTheirOrder) {
    Engine engine;
    ObjectRef ui = engine.CreateObject({.name = "UI"});
    engine.scene.Get(ui).Add(Canvas{});
    ObjectRef labels = engine.CreateObject({.name = "Labels", .parent = ui});
    const float depths[] = {4, 9, 2, 9};  // the two at 9 tie
    std::vector<ObjectRef> label;
    for (std::size_t i = 0; i < std::size(depths); ++i)
        label.push_back(engine.CreateObject({.name = "L" + std::to_string(i), .parent = labels}));
    for (std::size_t i = 0; i < label.size(); ++i) engine.scene.SetWorldPosition(label[i], {500, 500, depths[i]});
    ObjectRef first = engine.CreateObject({.name = "First", .parent = ui});
    ObjectRef second = engine.CreateObject({.name = "Second", .parent = ui});
    std::vector<CanvasItem> items;
    CollectCanvasItems(engine.scene, items);
    std::vector<ObjectRef> order;
    for (const CanvasItem& item : items) order.push_back(item.object);
    const std::vector<ObjectRef> want{ui, labels, label[1], label[3], label[0], label[2], first, second};
    EXPECT_EQ(order, want);
}
