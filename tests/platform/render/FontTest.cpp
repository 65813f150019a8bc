#include <gtest/gtest.h>

#include <memory>

#include "platform/render/Font.h"

using namespace Platform;
using namespace Platform::Render;

namespace {

class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        font = Font::Load(std::string(THRONG_DEFAULT_DATA_DIR) + "/fonts/DejaVuSans-Bold.ttf", &error).release();
        ASSERT_NE(font, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete font;
        font = nullptr;
    }

    static std::vector<GlyphQuad> Lay(const std::string& text, Vec2 at = {0, 0}, Align align = Align::Center) {
        std::vector<GlyphQuad> quads;
        LayoutText(*font, text, 50, at, align, &quads);
        return quads;
    }

    static Font* font;
};

Font* FontTest::font = nullptr;

struct Box {
    Vec2 min{1e9f}, max{-1e9f};
};

Box Extent(const std::vector<GlyphQuad>& quads) {
    Box b;
    for (const GlyphQuad& q : quads) {
        b.min = glm::min(b.min, q.min);
        b.max = glm::max(b.max, q.max);
    }
    return b;
}

}  // namespace

TEST_F(FontTest, TextIsSetAroundItsAnchor) {
    const Box centred = Extent(Lay("LEVEL 12", {500, 300}));
    EXPECT_NEAR((centred.min.x + centred.max.x) / 2, 500, 4);
    EXPECT_NEAR((centred.min.y + centred.max.y) / 2, 300, 8);
    EXPECT_LT(centred.max.x - centred.min.x, 8 * 50);

    // Glyph rectangles carry the distance field's margin round the ink.
    const float margin = 50.0f * Font::kPadding / Font::kBakePixels + 2;
    const Box left = Extent(Lay("Abc", {100, 0}, Align::Left));
    const Box right = Extent(Lay("Abc", {100, 0}, Align::Right));
    EXPECT_NEAR(left.min.x, 100, margin);
    EXPECT_NEAR(right.max.x, 100, margin);

    // A second line goes below the first, and the block stays centred: half a line each way.
    const Box one = Extent(Lay("Ab"));
    const Box two = Extent(Lay("Ab\nAb"));
    EXPECT_LT(two.min.y, one.min.y - 20);
    EXPECT_GT(two.max.y, one.max.y + 20);
    EXPECT_EQ(Lay("Ab\nAb").size(), 4u);
    EXPECT_TRUE(Lay("   ").empty());
}

TEST_F(FontTest, CodePointsBeyondAsciiGetTheirOwnGlyphsAndUnknownOnesAStandIn) {
    const Font::Glyph& replacement = font->Find(U'\uFFFD');
    for (char32_t c : {U'é', U'ß', U'Ж', U'Ω', U'ł'}) {
        const std::uint32_t before = font->AtlasVersion();
        const Font::Glyph& g = font->Find(c);
        EXPECT_NE(g.uv0, replacement.uv0) << static_cast<unsigned>(c);
        EXPECT_GT(g.size.x, 0) << static_cast<unsigned>(c);
        EXPECT_GE(font->AtlasVersion(), before);
    }
    // A private-use code point no font has: shown as the replacement, and never baked.
    const std::size_t baked = font->GlyphCount();
    EXPECT_EQ(font->Find(U'\U000F0001').uv0, replacement.uv0);
    EXPECT_EQ(font->GlyphCount(), baked);
    // Malformed UTF-8 is set too, as replacement glyphs.
    EXPECT_EQ(Lay("a\xff"
                  "b")
                  .size(),
              3u);
}

// A page bakes the common glyphs a few at a time between frames; what is
// baked ahead is what a later use finds, so the atlas no longer changes.
TEST(Font, TheCommonGlyphsAreBakedAheadInSlices) {
    std::string error;
    auto font = Font::Load(std::string(THRONG_DEFAULT_DATA_DIR) + "/fonts/DejaVuSans-Bold.ttf", &error);
    ASSERT_NE(font, nullptr) << error;
    EXPECT_EQ(font->GlyphCount(), 0u) << "nothing is baked until asked for";
    int slices = 1;
    while (font->BakeAhead(10)) ++slices;
    EXPECT_EQ(slices, 10);  // the 95 printable ASCII code points
    EXPECT_EQ(font->GlyphCount(), 95u);
    const std::uint32_t version = font->AtlasVersion();
    std::vector<GlyphQuad> quads;
    LayoutText(*font, "Level 12: {Start} ~ #3!", 40, {0, 0}, Align::Center, &quads);
    EXPECT_FALSE(quads.empty());
    EXPECT_EQ(font->AtlasVersion(), version);
    EXPECT_FALSE(font->BakeAhead(10));
}

// A page bakes the texts of the screen about to show before the rest, so it
// can show that screen sooner; they are baked once, whatever else follows.
TEST(Font, AScreensTextsAreBakedFirstAndOnce) {
    std::string error;
    auto font = Font::Load(std::string(THRONG_DEFAULT_DATA_DIR) + "/fonts/DejaVuSans-Bold.ttf", &error);
    ASSERT_NE(font, nullptr) << error;
    font->BakeFirst("PLAY Łódź");
    font->BakeFirst("PLAY");  // nothing new
    EXPECT_TRUE(font->FirstPending());
    EXPECT_TRUE(font->BakeAhead(8));  // its eight code points (the space is no glyph to bake)
    EXPECT_FALSE(font->FirstPending());
    EXPECT_EQ(font->GlyphCount(), 8u);
    const std::uint32_t version = font->AtlasVersion();
    std::vector<GlyphQuad> quads;
    LayoutText(*font, "PLAYŁódź", 40, {0, 0}, Align::Center, &quads);
    EXPECT_EQ(quads.size(), 8u);
    EXPECT_EQ(font->AtlasVersion(), version) << "the screen draws on what was baked first";
    font->BakeFirst("PLAY Łódź");
    EXPECT_FALSE(font->FirstPending()) << "what is baked is not asked for again";
    while (font->BakeAhead(10)) {
    }
    EXPECT_EQ(font->GlyphCount(), 95u + 3u) << "the printable ASCII range and Ł, ó, ź";
}

TEST(Font, WhatIsNoFontIsRefusedWithTheReason) {
    std::string error;
    EXPECT_EQ(Font::FromBytes({}, &error), nullptr);
    EXPECT_NE(error.find("not a TrueType font"), std::string::npos);
    EXPECT_EQ(Font::FromBytes(std::vector<unsigned char>(4096, 0xAB), &error), nullptr);
    EXPECT_EQ(Font::Load("/no/such/font.ttf", &error), nullptr);
    EXPECT_NE(error.find("/no/such/font.ttf"), std::string::npos);
}
