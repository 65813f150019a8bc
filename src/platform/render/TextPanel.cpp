/*
 * Measures every row first, since the box's size needs the widest label and the widest value, then
 * appends the box and lays each row out again in place, with AddGlyphs turning its glyphs into
 * quads after the box in the same list.
 */
#include "platform/render/TextPanel.h"

#include <algorithm>

namespace Platform::Render {

namespace {

constexpr float kLineSpacing = 1.3f;  // of the text's height, baseline to baseline
constexpr float kCornerRadius = 14;   // pixels

}  // namespace

void AddGlyphs(const std::vector<GlyphQuad>& glyphs, Color color, DrawList& out, float outline, float rimShade) {
    for (const GlyphQuad& g : glyphs) {
        UiQuad q;
        q.min = g.min;
        q.max = g.max;
        q.uv0 = g.uv0;
        q.uv1 = g.uv1;
        q.color = color;
        q.kind = UiQuad::kGlyph;
        q.outline = outline;
        q.rimShade = rimShade;
        out.ui.push_back(q);
    }
}

Vec2 AddTextPanel(Font& font, const std::vector<PanelRow>& rows, const TextPanelDesc& desc, DrawList& out) {
    if (rows.empty()) return Vec2(0);
    const float px = desc.textPixels;
    float labels = 0, values = 0;
    for (const PanelRow& row : rows) {
        labels = std::max(labels, LayoutText(font, row.label, px, Vec2(0), Align::Left, nullptr).x);
        values = std::max(values, LayoutText(font, row.value, px, Vec2(0), Align::Right, nullptr).x);
    }
    const float line = px * kLineSpacing;
    const Vec2 size(labels + desc.gap + values + 2 * desc.padding,
                    line * static_cast<float>(rows.size()) + 2 * desc.padding);

    UiQuad box;
    box.min = Vec2(desc.topLeft.x, desc.topLeft.y - size.y);
    box.max = Vec2(desc.topLeft.x + size.x, desc.topLeft.y);
    box.color = desc.background;
    box.kind = UiQuad::kBox;
    box.radius = kCornerRadius;
    // Goes in before any glyph, so the text draws over it.
    out.ui.push_back(box);

    std::vector<GlyphQuad> glyphs;
    const float left = desc.topLeft.x + desc.padding, right = desc.topLeft.x + size.x - desc.padding;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // y points up, so later rows subtract more; the half aims at the middle of the row's band.
        // With the default top 1896, padding 16 and 30-pixel text, line is 39 and the first row
        // gets 1896 - 16 - 19.5 = 1860.5.
        const float y = desc.topLeft.y - desc.padding - line * (static_cast<float>(i) + 0.5f);
        const Color color = rows[i].heading ? desc.heading : desc.text;
        // LayoutText appends, so without this the earlier rows would be drawn again in this row's
        // colour.
        glyphs.clear();
        LayoutText(font, rows[i].label, px, Vec2(left, y), Align::Left, &glyphs);
        LayoutText(font, rows[i].value, px, Vec2(right, y), Align::Right, &glyphs);
        AddGlyphs(glyphs, color, out);
    }
    return size;
}

}  // namespace Platform::Render
