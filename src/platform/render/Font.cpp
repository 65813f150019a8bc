/*
 * Checks a TrueType font's bytes, then turns code points into distance-field glyphs packed row by
 * row into one square atlas, and lays text out with them. Loading ends in FromBytes, which sets
 * the metrics that the later steps divide by. Find is the way in to baking: BakeAhead and
 * LayoutText both go through it, and it calls Bake when a glyph is not in the map yet. Bake moves
 * the shared pen, writes the atlas and raises the version. Measuring text can therefore change the
 * atlas too.
 */
#include "platform/render/Font.h"

#include <algorithm>
#include <cstring>

#include "platform/Files.h"
#include "platform/Utf8.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace Platform::Render {

namespace {

// The caller makes sure that at + bytes lies inside the buffer; four bytes at most fit the result.
std::uint32_t BigEndian(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) v = (v << 8) | b[at + static_cast<std::size_t>(k)];
    return v;
}

// The table directory of a single font: every table it names must lie inside
// the file, since the parser reads them without checking.
bool TablesInside(const std::vector<unsigned char>& b) {
    if (b.size() < 12) return false;
    const std::size_t tables = BigEndian(b, 4, 2);
    if (12 + 16 * tables > b.size()) return false;
    for (std::size_t t = 0; t < tables; ++t) {
        // Each 16-byte record holds its offset at byte 8 and its length at byte 12. The sum is
        // taken in 64 bits, so two large 32-bit values cannot wrap round and pass as small.
        const std::uint64_t offset = BigEndian(b, 12 + 16 * t + 8, 4), length = BigEndian(b, 12 + 16 * t + 12, 4);
        if (offset + length > b.size()) return false;
    }
    return tables > 0;
}

}  // namespace

// Keeps the file's bytes beside the parser's info, which points into them: the bytes must stay
// unchanged for as long as the font is used.
struct Font::State {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    float scale = 1;       // font units to atlas texels
    float unitsPerEm = 1;  // font units per em of the layout
};

// Defined here, where State is complete, because the header only declares it and unique_ptr needs
// the whole type to delete it.
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::string& path, std::string* error) {
    std::string reason;
    auto text = Files::ReadAll(path, &reason);
    if (!text) {
        if (error) *error = path + ": cannot read: " + reason;
        return nullptr;
    }
    auto font = FromBytes(std::vector<unsigned char>(text->begin(), text->end()), error);
    // FromBytes has set the reason on each of its failing paths, so the path is only put in front
    // of it.
    if (!font && error) *error = path + ": " + *error;
    return font;
}

std::unique_ptr<Font> Font::FromBytes(std::vector<unsigned char> bytes, std::string* error) {
    std::unique_ptr<Font> font(new Font);
    font->state_ = std::make_unique<State>();
    State& s = *font->state_;
    s.bytes = std::move(bytes);
    // The parser trusts the tables it is pointed at: check the header's claims first.
    const int offset = s.bytes.size() >= 12 ? stbtt_GetFontOffsetForIndex(s.bytes.data(), 0) : -1;
    // TablesInside reads the directory at byte 0, so a font starting elsewhere, as in a
    // collection, is refused. The order matters: stbtt_InitFont runs only once the directory has
    // passed.
    if (offset != 0 || !TablesInside(s.bytes) || !stbtt_InitFont(&s.info, s.bytes.data(), offset)) {
        if (error) *error = "not a TrueType font";
        return nullptr;
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&s.info, &ascent, &descent, &gap);
    if (ascent - descent <= 0) {
        if (error) *error = "the font has no vertical metrics";
        return nullptr;
    }
    s.scale = stbtt_ScaleForPixelHeight(&s.info, kBakePixels);
    // The em here is ascent minus descent, not the font's own em. With 1600 and -400 it is 2000
    // units, giving an ascent of 0.8, a descent of -0.2 and a scale of 48 / 2000 = 0.024.
    s.unitsPerEm = static_cast<float>(ascent - descent);
    font->ascent_ = static_cast<float>(ascent) / s.unitsPerEm;
    font->descent_ = static_cast<float>(descent) / s.unitsPerEm;
    font->lineGap_ = static_cast<float>(gap) / s.unitsPerEm;
    font->atlas_.assign(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
    return font;
}

bool Font::BakeAhead(std::size_t count) {
    for (; count > 0 && !first_.empty(); --count) {
        Find(first_.back());
        first_.pop_back();
    }
    for (; count > 0 && ahead_ < 127; --count) Find(ahead_++);
    return !first_.empty() || ahead_ < 127;
}

void Font::BakeFirst(std::string_view text) {
    for (char32_t c : Utf8::Decode(text))
        if (c > U' ' && !glyphs_.count(c) && std::find(first_.begin(), first_.end(), c) == first_.end())
            first_.push_back(c);
}

bool Font::Bake(char32_t codePoint, Glyph& out) {
    State& s = *state_;
    const int index = stbtt_FindGlyphIndex(&s.info, static_cast<int>(codePoint));
    if (index == 0 && codePoint != 0) return false;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&s.info, index, &advance, &bearing);
    out = Glyph{};
    out.index = index;
    out.advance = static_cast<float>(advance) / s.unitsPerEm;

    int w = 0, h = 0, xoff = 0, yoff = 0;
    // The value drops by 128 / 6, about 21.3, per texel outwards, so it reaches 0 at the padding's
    // rim, 6 / 48 = 0.125 em from the edge.
    unsigned char* sdf = stbtt_GetGlyphSDF(&s.info, s.scale, index, kPadding, kEdge,
                                           static_cast<float>(kEdge) / kPadding, &w, &h, &xoff, &yoff);
    if (!sdf) return true;  // a blank (space): an advance and nothing to draw
    // With the pen at 1000, a glyph 30 wide would need 1031 texels, so it starts a new row below
    // the tallest glyph of this one.
    if (penX_ + w + 1 > kAtlasSize) {
        penX_ = 1;
        penY_ += rowHeight_ + 1;
        rowHeight_ = 0;
    }
    // Tested after the wrap, so a glyph is refused only when a fresh row cannot hold it either.
    // From then on full_ stops Find from baking.
    if (penY_ + h + 1 > kAtlasSize || w + 2 > kAtlasSize) {
        stbtt_FreeSDF(sdf, nullptr);
        full_ = true;
        return false;
    }
    for (int row = 0; row < h; ++row)
        std::memcpy(&atlas_[static_cast<std::size_t>(penY_ + row) * kAtlasSize + static_cast<std::size_t>(penX_)],
                    sdf + static_cast<std::ptrdiff_t>(row) * w, static_cast<std::size_t>(w));
    stbtt_FreeSDF(sdf, nullptr);

    const float texelsToEm = 1.0f / kBakePixels;
    out.uv0 = Vec2(static_cast<float>(penX_), static_cast<float>(penY_)) / static_cast<float>(kAtlasSize);
    out.uv1 = Vec2(static_cast<float>(penX_ + w), static_cast<float>(penY_ + h)) / static_cast<float>(kAtlasSize);
    // The parser counts yoff downwards from the baseline: -36 becomes 36 / 48 = 0.75 em above it.
    out.offset = Vec2(static_cast<float>(xoff), static_cast<float>(-yoff)) * texelsToEm;
    out.size = Vec2(static_cast<float>(w), static_cast<float>(h)) * texelsToEm;
    penX_ += w + 1;
    rowHeight_ = std::max(rowHeight_, h);
    ++version_;
    return true;
}

// The reference stays valid while further glyphs are added, since map nodes do not move;
// LayoutText relies on this for its previous glyph.
const Font::Glyph& Font::Find(char32_t codePoint) {
    if (auto it = glyphs_.find(codePoint); it != glyphs_.end()) return it->second;
    Glyph g;
    if (!full_ && Bake(codePoint, g)) return glyphs_[codePoint] = g;
    // Shown in its place, but not remembered: room may be made later.
    for (char32_t stand : {U'\uFFFD', U'?'})
        if (stand != codePoint) {
            if (auto it = glyphs_.find(stand); it != glyphs_.end()) return it->second;
            if (!full_ && Bake(stand, g)) return glyphs_[stand] = g;
        }
    static const Glyph nothing{};
    return nothing;
}

float Font::Kerning(const Glyph& left, const Glyph& right) const {
    if (left.index == 0 || right.index == 0) return 0;
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&state_->info, left.index, right.index)) / state_->unitsPerEm;
}

Vec2 LayoutText(Font& font, std::string_view utf8, float pixels, Vec2 anchor, Align align,
                std::vector<GlyphQuad>* out) {
    const std::u32string text = Utf8::Decode(utf8);
    // Line widths first: alignment needs them before any glyph is placed.
    std::vector<float> widths{0};
    {
        const Font::Glyph* previous = nullptr;
        for (char32_t c : text) {
            if (c == U'\n') {
                widths.push_back(0);
                previous = nullptr;
                continue;
            }
            const Font::Glyph& g = font.Find(c);
            // Must add up just as the placing pass below does, or centred and right-aligned lines
            // would drift from their anchor.
            widths.back() += (previous ? font.Kerning(*previous, g) : 0) + g.advance;
            previous = &g;
        }
    }
    const float lineHeight = font.LineHeight() * pixels;
    const float glyphHeight = (font.Ascent() - font.Descent()) * pixels;
    const float blockHeight = glyphHeight + lineHeight * static_cast<float>(widths.size() - 1);
    const float blockWidth = *std::max_element(widths.begin(), widths.end()) * pixels;
    if (!out) return {blockWidth, blockHeight};

    // For one line at 100 pixels with ascent 0.8 and descent -0.2, the baseline lies 50 - 80 = -30
    // from the anchor, so the line spans -50 to 50.
    float baseline = anchor.y + blockHeight / 2 - font.Ascent() * pixels;
    std::size_t line = 0;
    auto lineStart = [&](std::size_t l) {
        const float w = widths[l] * pixels;
        return align == Align::Left ? anchor.x : align == Align::Right ? anchor.x - w : anchor.x - w / 2;
    };
    float pen = lineStart(0);
    const Font::Glyph* previous = nullptr;
    for (char32_t c : text) {
        if (c == U'\n') {
            ++line;
            pen = lineStart(line);
            baseline -= lineHeight;
            previous = nullptr;
            continue;
        }
        const Font::Glyph& g = font.Find(c);
        if (previous) pen += font.Kerning(*previous, g) * pixels;
        if (g.size.x > 0) {
            GlyphQuad q;
            q.min = Vec2(pen + g.offset.x * pixels, baseline + (g.offset.y - g.size.y) * pixels);
            q.max = Vec2(pen + (g.offset.x + g.size.x) * pixels, baseline + g.offset.y * pixels);
            q.uv0 = g.uv0;
            q.uv1 = g.uv1;
            out->push_back(q);
        }
        pen += g.advance * pixels;
        previous = &g;
    }
    return {blockWidth, blockHeight};
}

}  // namespace Platform::Render
