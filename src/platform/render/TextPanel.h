// A box of text rows over everything else in a frame: each row a name on the
// left and its figures on the right, for read-outs that belong to no scene
// (the profile overlay); and the step from laid-out text to interface quads. Appended to a DrawList's interface after the scene's
// own, so it draws on top, in the same call as the rest of the interface.
#pragma once

#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/render/DrawList.h"
#include "platform/render/Font.h"

namespace Platform::Render {

struct PanelRow {
    std::string label;     // left-aligned
    std::string value;     // right-aligned
    bool heading = false;  // set off in its own colour
};

struct TextPanelDesc {
    Vec2 topLeft{24, 1896};  // engine screen pixels, y up
    float textPixels = 30;
    float padding = 16;  // pixels round the text
    float gap = 40;      // pixels at least between a label and its value
    Color text{0.95f, 0.97f, 1.0f, 1};
    Color heading{1.0f, 0.84f, 0.35f, 1};
    Color background{0.05f, 0.06f, 0.09f, 0.9f};
};

// Laid-out glyphs (LayoutText) as interface quads in one colour, with an
// outline of `outline` distance-field units in a grey of `rimShade` (0 black).
void AddGlyphs(const std::vector<GlyphQuad>& glyphs, Color color, DrawList& out, float outline = 0, float rimShade = 0);

// Appends the box and the glyphs of `rows` to out.ui; returns the box's size
// in pixels. Nothing for no rows.
Vec2 AddTextPanel(Font& font, const std::vector<PanelRow>& rows, const TextPanelDesc& desc, DrawList& out);

}  // namespace Platform::Render
