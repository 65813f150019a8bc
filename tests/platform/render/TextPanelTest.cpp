/*
 * Builds a three-row panel with the bundled font and checks the quads AddTextPanel appends to a
 * draw list. The box comes first and its glyphs follow, behind whatever the list already held. The
 * returned size must match the box, and a panel without rows must add nothing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render/TextPanel.h"

using namespace Platform;
using namespace Platform::Render;

namespace {

std::unique_ptr<Font> BundledFont() {
    std::string error;
    auto font = Font::Load(std::string(THRONG_DEFAULT_DATA_DIR) + "/fonts/DejaVuSans-Bold.ttf", &error);
    // ADD_FAILURE does not stop the test: the null font still goes back, and the caller's
    // ASSERT_TRUE ends it.
    if (!font) ADD_FAILURE() << error;
    return font;
}

}  // namespace

TEST(TextPanel, ABoxFromTheCornerDownWithEveryGlyphInsideIt) {
    auto font = BundledFont();
    ASSERT_TRUE(font);
    DrawList list;
    list.ui.resize(3);  // the scene's own interface stays first
    const TextPanelDesc desc{.topLeft = Vec2(24, 1000)};
    const Vec2 size =
        AddTextPanel(*font, {{"engine frame", "1.23 ms"}, {"systems", "ms", true}, {"Unit", "0.5"}}, desc, list);
    // Three quads from before, the box, and at least one glyph.
    ASSERT_GT(list.ui.size(), 4u);
    const UiQuad& box = list.ui[3];
    EXPECT_EQ(box.kind, UiQuad::kBox);
    EXPECT_FLOAT_EQ(box.min.x, 24);
    // The y axis points up, so topLeft.y is the box's largest y.
    EXPECT_FLOAT_EQ(box.max.y, 1000);
    EXPECT_FLOAT_EQ(box.max.x - box.min.x, size.x);
    EXPECT_FLOAT_EQ(box.max.y - box.min.y, size.y);
    EXPECT_GT(size.y, 3 * desc.textPixels);
    int headingGlyphs = 0;
    for (std::size_t i = 4; i < list.ui.size(); ++i) {
        const UiQuad& q = list.ui[i];
        EXPECT_EQ(q.kind, UiQuad::kGlyph);
        EXPECT_GE(q.min.x, box.min.x);
        EXPECT_LE(q.max.x, box.max.x);
        EXPECT_GE(q.min.y, box.min.y);
        EXPECT_LE(q.max.y, box.max.y);
        headingGlyphs += q.color.r == desc.heading.r && q.color.b == desc.heading.b;
    }
    EXPECT_EQ(headingGlyphs, 9);  // "systems" and "ms"

    DrawList empty;
    EXPECT_EQ(AddTextPanel(*font, {}, desc, empty), Vec2(0));
    EXPECT_TRUE(empty.ui.empty());
}
