// Crowd banners: a pole over a crowd's leader, its flag in the crowd's colour.
#include <cmath>
#include <string>

#include "game/art/ArtKit.h"
#include "platform/BuiltForSize.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace Ecs::Art {

namespace {

// The flag faces -z, towards the game camera. Its outline is what tells two
// crowds apart where their colours look alike; a dark edge behind it keeps the
// outline readable on either ground.

constexpr float kBannerTop = 0.62f;     // top of the pole
constexpr float kBannerMiddle = 0.54f;  // height of the flag's centre

void BannerPole(MeshBuilder& b) {
    b.Cylinder(0.009f, 0.008f, 0.0f, kBannerTop, 6, Fixed(kWood), nullptr);
    b.Sphere({0, kBannerTop + 0.014f, 0}, 0.018f, 3, 6, Fixed(kGold, 0.3f));
}

void BannerFlag(MeshBuilder& b, std::vector<Vec2> outline) {
    Vec2 centre(0, 0);
    for (const Vec2& p : outline) centre += p;
    centre /= static_cast<float>(outline.size());
    std::vector<Vec2> edge;
    for (const Vec2& p : outline) edge.push_back(centre + (p - centre) * 1.16f);
    b.Push(At(0, 0, 0.013f));
    b.Extrude(edge, 0.008f, Fixed(kDark), Fixed(kDark));
    b.Pop();
    // A little glow so the colour reads true whichever way the light falls.
    const Paint cloth{kBlack, 1, 0.3f};
    b.Extrude(outline, 0.016f, cloth, Paint{kBlack, 0.75f, 0.3f});
}

std::vector<Vec2> Ring(Vec2 centre, float radius, int points, float startDegrees, float inner = 0) {
    std::vector<Vec2> out;
    for (int k = 0; k < points; ++k) {
        const float a = glm::radians(startDegrees + 360.0f * static_cast<float>(k) / static_cast<float>(points));
        const float r = inner > 0 && k % 2 ? inner : radius;
        out.emplace_back(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
    }
    return out;
}

void Banner(MeshBuilder& b, std::vector<Vec2> outline) {
    BannerPole(b);
    BannerFlag(b, std::move(outline));
}

std::vector<Vec2> BannerOutline(const std::string& kind) {
    const float top = kBannerTop - 0.01f, bottom = top - 0.16f, middle = (top + bottom) / 2;
    const Vec2 c(0, kBannerMiddle);
    if (kind == "square") return {{0, bottom}, {0.22f, bottom}, {0.22f, top}, {0, top}};
    if (kind == "pennant") return {{0, bottom}, {0.27f, middle}, {0, top}};
    if (kind == "swallowtail") return {{0, bottom}, {0.24f, bottom}, {0.16f, middle}, {0.24f, top}, {0, top}};
    if (kind == "disc") return Ring(c, 0.1f, 16, 0);
    if (kind == "star") return Ring(c, 0.12f, 10, 90, 0.05f);
    if (kind == "diamond") return {{0, c.y - 0.12f}, {0.1f, c.y}, {0, c.y + 0.12f}, {-0.1f, c.y}};
    if (kind == "cross") {
        const float w = 0.035f, r = 0.1f;
        return {{-w, c.y - r}, {w, c.y - r},  {w, c.y - w},  {r, c.y - w},  {r, c.y + w},  {w, c.y + w},
                {w, c.y + r},  {-w, c.y + r}, {-w, c.y + w}, {-r, c.y + w}, {-r, c.y - w}, {-w, c.y - w}};
    }
    // crescent: an outer arc and an inner one, both from the horns round the left
    std::vector<Vec2> out;
    for (int k = 0; k <= 10; ++k) {
        const float a = glm::radians(60.0f + 24.0f * static_cast<float>(k));
        out.emplace_back(c.x + 0.11f * std::cos(a), c.y + 0.11f * std::sin(a));
    }
    for (int k = 10; k >= 0; --k) {
        const float a = glm::radians(78.0f + 20.4f * static_cast<float>(k));
        out.emplace_back(c.x + 0.035f + 0.085f * std::cos(a), c.y + 0.085f * std::sin(a));
    }
    return out;
}

}  // namespace

std::vector<ShapeRecipe> BannerShapes() {
    return {
        {"bannerSquare", [](MeshBuilder& b) { Banner(b, BannerOutline("square")); }},
        {"bannerPennant", [](MeshBuilder& b) { Banner(b, BannerOutline("pennant")); }},
        {"bannerSwallowtail", [](MeshBuilder& b) { Banner(b, BannerOutline("swallowtail")); }},
        {"bannerDisc", [](MeshBuilder& b) { Banner(b, BannerOutline("disc")); }},
        {"bannerStar", [](MeshBuilder& b) { Banner(b, BannerOutline("star")); }},
        {"bannerDiamond", [](MeshBuilder& b) { Banner(b, BannerOutline("diamond")); }},
        {"bannerCross", [](MeshBuilder& b) { Banner(b, BannerOutline("cross")); }},
        {"bannerCrescent", [](MeshBuilder& b) { Banner(b, BannerOutline("crescent")); }},
    };
}

}  // namespace Ecs::Art

THRONG_BUILT_FOR_SIZE_END
