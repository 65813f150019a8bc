// Text: a TrueType font baked glyph by glyph, as it is first needed, into one
// atlas of signed distances, so one bake serves every size and an outline
// costs nothing; and the layout of UTF-8 text into glyph rectangles.
//
// Use: load one font at start-up (Load or FromBytes), bake the common glyphs
// ahead (BakeAhead, at once or a few at a time) and hand it to the frame
// builder and the renderer; other glyphs are baked on first use, and the
// renderer uploads the atlas again whenever AtlasVersion changes. LayoutText measures
// and places text. Not here: drawing (FrameBuilder.h, gl/GlRenderer.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace Platform::Render {

class Font {
public:
    // Metrics are in ems: 1 is the height the text is set at.
    struct Glyph {
        Vec2 uv0{0, 0}, uv1{0, 0};  // atlas rectangle; uv0 is the top-left texel
        Vec2 offset{0, 0};          // top-left corner from the pen on the baseline, y up
        Vec2 size{0, 0};            // of the rectangle; zero for blanks
        float advance = 0;
        int index = 0;  // the font's glyph index, for kerning
    };

    static constexpr int kAtlasSize = 1024;
    static constexpr float kBakePixels = 48;    // em height of a baked glyph in atlas texels
    static constexpr int kPadding = 6;          // texels of distance field round each glyph
    static constexpr std::uint8_t kEdge = 128;  // distance value on the glyph's edge

    // Nothing, and the reason, when the file cannot be read or is no font.
    static std::unique_ptr<Font> Load(const std::string& path, std::string* error);
    static std::unique_ptr<Font> FromBytes(std::vector<unsigned char> bytes, std::string* error);
    ~Font();

    // The glyph of a code point, baked on first use. A code point the font has
    // no glyph for shows U+FFFD (or "?"); once the atlas is full, new ones do too.
    const Glyph& Find(char32_t codePoint);
    // Bakes up to `count` more glyphs of the printable ASCII range, which
    // every label of the game draws on, ahead of their first use, so a full
    // atlas never leaves them out; true while some are left. A glyph takes
    // about a millisecond: a page bakes them between frames, a few at a time.
    bool BakeAhead(std::size_t count);
    // Puts the code points of UTF-8 `text` not yet baked ahead of the rest
    // in BakeAhead's order: the texts a screen is about to show.
    void BakeFirst(std::string_view text);
    // Whether code points BakeFirst was given are still waiting.
    bool FirstPending() const { return !first_.empty(); }
    float Kerning(const Glyph& left, const Glyph& right) const;
    float Ascent() const { return ascent_; }
    float Descent() const { return descent_; }  // negative: below the baseline
    float LineHeight() const { return ascent_ - descent_ + lineGap_; }

    // One channel, kAtlasSize squared, row 0 at the top.
    const std::vector<std::uint8_t>& Atlas() const { return atlas_; }
    // Changes whenever a glyph is added, so the copy on the GPU knows to follow.
    std::uint32_t AtlasVersion() const { return version_; }
    std::size_t GlyphCount() const { return glyphs_.size(); }

private:
    Font() = default;
    bool Bake(char32_t codePoint, Glyph& out);

    struct State;
    std::unique_ptr<State> state_;
    std::vector<std::uint8_t> atlas_;
    std::map<char32_t, Glyph> glyphs_;
    float ascent_ = 0.8f, descent_ = -0.2f, lineGap_ = 0;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    char32_t ahead_ = 32;          // the next code point of the range BakeAhead bakes
    std::vector<char32_t> first_;  // what BakeAhead bakes before it (BakeFirst)
    bool full_ = false;
    std::uint32_t version_ = 0;
};

enum class Align { Left, Center, Right };

struct GlyphQuad {
    Vec2 min{0, 0}, max{0, 0};  // pixels, y up
    Vec2 uv0{0, 0}, uv1{0, 0};
};

// Sets UTF-8 text `pixels` tall at `anchor`: lines stacked downwards, the
// block centred on the anchor vertically and aligned on it horizontally.
// Appends the glyph rectangles to `out` (when given) and returns the size of
// the block in pixels.
Vec2 LayoutText(Font& font, std::string_view utf8, float pixels, Vec2 anchor, Align align, std::vector<GlyphQuad>* out);

}  // namespace Platform::Render
