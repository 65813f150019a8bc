#include "Shapes.h"

#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

namespace Platform::Render {

namespace {

// ---- palette ----
constexpr Color32 kSkin{238, 196, 152, 255};
constexpr Color32 kDark{52, 44, 40, 255};
constexpr Color32 kEye{30, 24, 22, 255};
constexpr Color32 kSteel{196, 204, 216, 255};
constexpr Color32 kGold{240, 190, 50, 255};
constexpr Color32 kWood{132, 86, 44, 255};
constexpr Color32 kLeather{104, 70, 40, 255};
constexpr Color32 kWhite{245, 245, 240, 255};
constexpr Color32 kBlack{0, 0, 0, 255};

Paint Fixed(Color32 c, float glow = 0) { return Paint{c, 0, glow}; }
// The wearer's colour, or over black a darker shade of it.
Paint Worn(float amount = 1) { return Paint{kBlack, amount, 0}; }

Mat4 At(float x, float y, float z) { return glm::translate(Mat4(1.0f), Vec3(x, y, z)); }
Mat4 TurnX(float degrees) { return glm::rotate(Mat4(1.0f), glm::radians(degrees), Vec3(1, 0, 0)); }
Mat4 TurnY(float degrees) { return glm::rotate(Mat4(1.0f), glm::radians(degrees), Vec3(0, 1, 0)); }
Mat4 TurnZ(float degrees) { return glm::rotate(Mat4(1.0f), glm::radians(degrees), Vec3(0, 0, 1)); }
Mat4 Scaled(float x, float y, float z) { return glm::scale(Mat4(1.0f), Vec3(x, y, z)); }

// The camera looks along +z: the -z side of a model faces the player, so
// what a soldier holds is held on that side.
constexpr float kNear = -1;

// ---- soldiers ----

void Legs(MeshBuilder& b) {
    b.Box({-0.02f, 0, -0.036f}, {0.022f, 0.062f, -0.008f}, Fixed(kDark));
    b.Box({-0.02f, 0, 0.008f}, {0.022f, 0.062f, 0.036f}, Fixed(kDark));
}

void Torso(MeshBuilder& b) {
    b.Box({-0.036f, 0.058f, -0.046f}, {0.036f, 0.152f, 0.046f}, Worn());
    b.Box({-0.038f, 0.066f, -0.048f}, {0.038f, 0.08f, 0.048f}, Fixed(kLeather));
}

void Arms(MeshBuilder& b) {
    for (float side : {-1.0f, 1.0f}) {
        const float z0 = side < 0 ? -0.064f : 0.046f, z1 = side < 0 ? -0.046f : 0.064f;
        b.Box({-0.016f, 0.084f, z0}, {0.018f, 0.148f, z1}, Worn(0.8f));
        b.Box({-0.012f, 0.07f, z0 + 0.002f}, {0.016f, 0.086f, z1 - 0.002f}, Fixed(kSkin));
    }
}

void Head(MeshBuilder& b) {
    b.Box({-0.034f, 0.152f, -0.034f}, {0.034f, 0.22f, 0.034f}, Fixed(kSkin));
    // Eyes on the face tell which way the soldier looks.
    b.Box({0.034f, 0.182f, -0.022f}, {0.038f, 0.194f, -0.01f}, Fixed(kEye));
    b.Box({0.034f, 0.182f, 0.01f}, {0.038f, 0.194f, 0.022f}, Fixed(kEye));
}

void Soldier(MeshBuilder& b) {
    Legs(b);
    Torso(b);
    Arms(b);
    Head(b);
}

void Sword(MeshBuilder& b, Vec3 hand, float tilt) {
    b.Push(At(hand.x, hand.y, hand.z) * TurnZ(tilt));
    b.Box({-0.01f, 0.012f, -0.004f}, {0.01f, 0.17f, 0.004f}, Fixed(kSteel, 0.15f));
    b.Triangle({-0.01f, 0.17f, -0.004f}, {0.0f, 0.195f, -0.004f}, {0.01f, 0.17f, -0.004f}, Fixed(kSteel, 0.15f));
    b.Triangle({0.01f, 0.17f, 0.004f}, {0.0f, 0.195f, 0.004f}, {-0.01f, 0.17f, 0.004f}, Fixed(kSteel, 0.15f));
    b.Box({-0.03f, 0.0f, -0.007f}, {0.03f, 0.014f, 0.007f}, Fixed(kGold));
    b.Box({-0.006f, -0.04f, -0.005f}, {0.006f, 0.0f, 0.005f}, Fixed(kWood));
    b.Pop();
}

void SwordSoldier(MeshBuilder& b) {
    Soldier(b);
    // Helmet with a crest in the crowd's colour.
    b.Box({-0.038f, 0.198f, -0.038f}, {0.038f, 0.238f, 0.038f}, Fixed(kSteel));
    b.Box({-0.034f, 0.238f, -0.01f}, {0.03f, 0.268f, 0.01f}, Worn());
    // A broad shield on the far arm and a big sword raised in the near hand.
    b.Push(At(0.012f, 0.11f, 0.07f) * TurnX(90));
    b.Cylinder(0.05f, 0.05f, -0.007f, 0.007f, 8, Worn(), nullptr);
    b.Pop();
    Sword(b, {0.05f, 0.1f, kNear * 0.072f}, -28);
}

void Bow(MeshBuilder& b, Vec3 grip) {
    b.Push(At(grip.x, grip.y, grip.z));
    // The bow bends forward, its string on the archer's side.
    b.Push(At(-0.1f, 0, 0));
    b.Arc(0.11f, 0.014f, 0.012f, -62, 62, 8, Fixed(kWood));
    b.Pop();
    const float stringX = -0.1f + 0.11f * std::cos(glm::radians(62.0f));
    const float tipY = 0.11f * std::sin(glm::radians(62.0f));
    b.Box({stringX - 0.002f, -tipY, -0.002f}, {stringX + 0.002f, tipY, 0.002f}, Fixed(kWhite, 0.3f));
    b.Pop();
}

void ArcherSoldier(MeshBuilder& b) {
    Soldier(b);
    // A pointed hood.
    b.Push(At(-0.004f, 0, 0) * TurnY(45));
    b.Cylinder(0.054f, 0, 0.196f, 0.3f, 4, Worn(0.85f), nullptr);
    b.Pop();
    // A quiver on the back with fletchings showing.
    b.Push(At(-0.05f, 0.1f, 0.0f) * TurnZ(-20));
    b.Box({-0.014f, 0, -0.016f}, {0.014f, 0.1f, 0.016f}, Fixed(kLeather));
    b.Box({-0.01f, 0.1f, -0.012f}, {0.01f, 0.125f, 0.012f}, Fixed(kWhite));
    b.Pop();
    Bow(b, {0.072f, 0.12f, kNear * 0.07f});
}

void WizardSoldier(MeshBuilder& b) {
    // A robe down to the ground instead of legs.
    b.Cylinder(0.06f, 0.04f, 0.0f, 0.155f, 8, Worn(), nullptr);
    b.Box({-0.04f, 0.07f, -0.044f}, {0.04f, 0.082f, 0.044f}, Fixed(kGold));
    Arms(b);
    Head(b);
    b.Box({0.02f, 0.138f, -0.026f}, {0.042f, 0.184f, 0.026f}, Fixed(kWhite));
    // The hat: a wide brim and a tall bent cone, the tallest silhouette of the three.
    b.Cylinder(0.068f, 0.068f, 0.212f, 0.224f, 10, Worn(0.7f), nullptr);
    b.Cylinder(0.046f, 0.044f, 0.224f, 0.238f, 10, Fixed(kGold), nullptr);
    b.Push(At(0, 0.238f, 0) * TurnZ(14));
    b.Cylinder(0.044f, 0, 0.0f, 0.13f, 8, Worn(0.8f), nullptr);
    b.Pop();
    // A staff taller than its bearer with a glowing orb.
    const float z = kNear * 0.07f;
    b.Push(At(0.062f, 0, z));
    b.Cylinder(0.009f, 0.008f, 0.0f, 0.33f, 6, Fixed(kWood), nullptr);
    b.Sphere({0, 0.35f, 0}, 0.028f, 4, 6, Fixed({150, 235, 255, 255}, 1));
    b.Pop();
}

void NeutralSoldier(MeshBuilder& b) {
    Soldier(b);
    b.Box({-0.037f, 0.208f, -0.037f}, {0.03f, 0.232f, 0.037f}, Fixed({110, 74, 40, 255}));
}

void Carrier(MeshBuilder& b) {
    // Violet hide: far from the green of the meadow and the tan of the stone
    // ground alike, and from every crowd's clothes, which are worn on soldiers.
    constexpr Color32 kHide{118, 78, 196, 255};
    // A glowing ring at its feet says "worth hunting" from across the arena.
    b.Push(At(0, 0.006f, 0) * TurnX(90));
    b.Arc(0.2f, 0.035f, 0.008f, 0, 360, 24, Fixed({255, 226, 70, 255}, 1));
    b.Pop();
    b.Box({-0.035f, 0, -0.05f}, {0.03f, 0.07f, -0.015f}, Fixed(kDark));
    b.Box({-0.035f, 0, 0.015f}, {0.03f, 0.07f, 0.05f}, Fixed(kDark));
    b.Sphere({0, 0.14f, 0}, 0.085f, 4, 8, Fixed(kHide));
    b.Sphere({0.05f, 0.245f, 0}, 0.055f, 4, 8, Fixed(kHide));
    b.Triangle({0.04f, 0.27f, -0.05f}, {0.03f, 0.33f, -0.09f}, {0.06f, 0.28f, -0.045f}, Fixed(kHide));
    b.Triangle({0.06f, 0.28f, 0.045f}, {0.03f, 0.33f, 0.09f}, {0.04f, 0.27f, 0.05f}, Fixed(kHide));
    b.Box({0.095f, 0.25f, -0.028f}, {0.104f, 0.265f, -0.012f}, Fixed(kEye));
    b.Box({0.095f, 0.25f, 0.012f}, {0.104f, 0.265f, 0.028f}, Fixed(kEye));
    // The chest on its back is what it drops.
    b.Box({-0.18f, 0.11f, -0.07f}, {-0.04f, 0.22f, 0.07f}, Fixed({176, 112, 40, 255}), nullptr);
    b.Box({-0.185f, 0.2f, -0.075f}, {-0.035f, 0.235f, 0.075f}, Fixed(kGold, 0.2f));
    b.Box({-0.12f, 0.15f, -0.076f}, {-0.1f, 0.19f, 0.076f}, Fixed(kGold, 0.2f));
    b.Sphere({-0.11f, 0.25f, 0}, 0.022f, 3, 6, Fixed({255, 90, 220, 255}, 1));
}

// ---- pick-ups: an upright coin with an icon on both faces ----
//
// Made for a turning icon object whose own z axis is the world's up (so that
// turning about its forward axis spins the coin): its local y faces the camera.

using Icon = std::function<void(MeshBuilder&, const Paint&)>;

void Coin(MeshBuilder& b, Color32 color, const Icon& icon) {
    b.Push(TurnX(90));
    b.Push(TurnX(90));
    b.Cylinder(0.12f, 0.12f, -0.016f, 0.016f, 16, Fixed(color, 0.35f), nullptr);
    b.Pop();
    b.Arc(0.12f, 0.022f, 0.04f, 0, 360, 20, Fixed(kWhite, 0.5f));
    // A dark edge keeps the coin apart from bright sand as well as from grass.
    b.Arc(0.142f, 0.024f, 0.036f, 0, 360, 24, Fixed(kDark));
    icon(b, Fixed(kWhite, 0.7f));
    b.Pop();
}

void LightningIcon(MeshBuilder& b, const Paint& p) {
    const Vec2 bolt[] = {{0.022f, 0.085f}, {-0.05f, -0.008f}, {-0.006f, -0.008f}, {-0.024f, -0.085f},
                         {0.05f, 0.014f}, {0.006f, 0.014f}};
    b.Extrude(bolt, 0.046f, p, p);
}

void ShieldIcon(MeshBuilder& b, const Paint& p) {
    const Vec2 shield[] = {{-0.06f, 0.066f}, {0.06f, 0.066f}, {0.06f, 0.0f}, {0.0f, -0.076f}, {-0.06f, 0.0f}};
    b.Extrude(shield, 0.046f, p, p);
}

void StarIcon(MeshBuilder& b, const Paint& p) {
    std::vector<Vec2> star;
    for (int k = 0; k < 16; ++k) {
        const float a = glm::radians(90.0f + 22.5f * static_cast<float>(k));
        const float r = k % 2 ? 0.036f : 0.085f;
        star.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    b.Extrude(star, 0.046f, p, p);
}

void SwordIcon(MeshBuilder& b, const Paint& p) {
    const Vec2 blade[] = {{-0.013f, -0.02f}, {0.013f, -0.02f}, {0.013f, 0.06f}, {0.0f, 0.085f}, {-0.013f, 0.06f}};
    b.Extrude(blade, 0.046f, p, p);
    b.Box({-0.045f, -0.038f, -0.023f}, {0.045f, -0.02f, 0.023f}, p);
    b.Box({-0.01f, -0.08f, -0.023f}, {0.01f, -0.038f, 0.023f}, p);
}

void BowIcon(MeshBuilder& b, const Paint& p) {
    b.Push(At(-0.035f, 0, 0));
    b.Arc(0.085f, 0.018f, 0.046f, -65, 65, 8, p);
    b.Pop();
    const float x = -0.035f + 0.085f * std::cos(glm::radians(65.0f));
    const float y = 0.085f * std::sin(glm::radians(65.0f));
    b.Box({x - 0.004f, -y, -0.02f}, {x + 0.004f, y, 0.02f}, p);
    b.Box({x, -0.004f, -0.02f}, {0.07f, 0.004f, 0.02f}, p);
}

void HatIcon(MeshBuilder& b, const Paint& p) {
    const Vec2 hat[] = {{-0.08f, -0.05f}, {0.08f, -0.05f}, {0.08f, -0.03f}, {0.03f, -0.03f},
                        {0.025f, 0.04f}, {-0.01f, 0.085f}, {-0.03f, -0.03f}, {-0.08f, -0.03f}};
    b.Extrude(hat, 0.046f, p, p);
}

// ---- boost marks, children of a unit; they do not hop with the model ----

void SpeedMark(MeshBuilder& b) {
    const Paint p = Fixed({255, 214, 40, 255}, 1);
    b.Push(At(0, 0.012f, 0) * TurnX(90));
    for (float x : {-0.07f, -0.12f}) {
        const Vec2 chevron[] = {{x, -0.04f}, {x + 0.02f, -0.04f}, {x + 0.05f, 0.0f}, {x + 0.02f, 0.04f}, {x, 0.04f},
                                {x + 0.03f, 0.0f}};
        b.Extrude(chevron, 0.006f, p, p);
    }
    b.Pop();
}

void ShieldMark(MeshBuilder& b) {
    const Paint p = Fixed({120, 230, 255, 255}, 1);
    for (float y : {0.05f, 0.13f}) {
        b.Push(At(0, y, 0) * TurnX(90));
        b.Arc(0.085f, 0.01f, 0.01f, 0, 360, 16, p);
        b.Pop();
    }
}

void DamageMark(MeshBuilder& b) {
    const Paint p = Fixed({255, 60, 40, 255}, 1);
    b.Push(At(0, 0.31f, 0));
    for (float y : {0.0f, 0.032f}) {
        const Vec2 chevron[] = {{-0.04f, y}, {0.0f, y + 0.03f}, {0.04f, y}, {0.04f, y + 0.016f}, {0.0f, y + 0.046f},
                                {-0.04f, y + 0.016f}};
        b.Extrude(chevron, 0.01f, p, p);
    }
    b.Pop();
}

// ---- shots, flying along +z ----

void Arrow(MeshBuilder& b, Color32 head, Color32 shaft, Color32 feathers) {
    b.Box({-0.004f, -0.004f, -0.09f}, {0.004f, 0.004f, 0.075f}, Fixed(shaft));
    b.Push(TurnX(90));
    b.Cylinder(0.013f, 0, 0.07f, 0.1f, 4, Fixed(head, 0.2f), nullptr);
    b.Pop();
    b.Box({-0.0015f, -0.014f, -0.09f}, {0.0015f, 0.014f, -0.06f}, Fixed(feathers, 0.3f));
    b.Box({-0.014f, -0.0015f, -0.09f}, {0.014f, 0.0015f, -0.06f}, Fixed(feathers, 0.3f));
}

void Bolt(MeshBuilder& b, Color32 outer, Color32 inner) {
    b.Sphere({0, 0, 0}, 0.04f, 4, 8, Fixed(outer, 1));
    b.Push(TurnX(-90));
    b.Cylinder(0.03f, 0, 0.0f, 0.09f, 6, Fixed(inner, 1), nullptr);
    b.Pop();
}

void Slash(MeshBuilder& b, Color32 color) {
    b.Push(TurnX(90));
    b.Arc(0.11f, 0.03f, 0.008f, 20, 160, 10, Fixed(color, 1));
    b.Pop();
}

// ---- the arena and its surroundings ----

struct GroundLook {
    Color32 tileA, tileB, rim, rimTop, outside;
};

void Ground(MeshBuilder& b, const GroundLook& look) {
    constexpr int kTiles = 24;
    constexpr float kRim = 0.014f;  // of the side
    const float step = 1.0f / kTiles;
    for (int i = 0; i < kTiles; ++i)
        for (int k = 0; k < kTiles; ++k) {
            const float x0 = -0.5f + step * static_cast<float>(i), z0 = -0.5f + step * static_cast<float>(k);
            const Paint p = Fixed((i + k) % 2 ? look.tileA : look.tileB);
            b.Quad({x0, 0, z0}, {x0, 0, z0 + step}, {x0 + step, 0, z0 + step}, {x0 + step, 0, z0}, p);
        }
    // A raised kerb marks the edge of the arena.
    const Paint rim = Fixed(look.rim), top = Fixed(look.rimTop);
    const float h = 0.05f, e = 0.5f + kRim;
    b.Box({-e, -0.05f, -e}, {e, h, -0.5f}, rim, &top);
    b.Box({-e, -0.05f, 0.5f}, {e, h, e}, rim, &top);
    b.Box({-e, -0.05f, -0.5f}, {-0.5f, h, 0.5f}, rim, &top);
    b.Box({0.5f, -0.05f, -0.5f}, {e, h, 0.5f}, rim, &top);
    // The land around it, far enough to fill the view.
    const float o = 4.0f;
    b.Quad({-o, -0.03f, -o}, {-o, -0.03f, o}, {o, -0.03f, o}, {o, -0.03f, -o}, Fixed(look.outside));
}

void Tree(MeshBuilder& b) {
    b.Cylinder(0.09f, 0.07f, 0.0f, 0.45f, 6, Fixed({116, 78, 46, 255}), nullptr);
    b.Cylinder(0.5f, 0.0f, 0.32f, 0.95f, 7, Fixed({58, 128, 64, 255}), nullptr);
    b.Cylinder(0.4f, 0.0f, 0.62f, 1.2f, 7, Fixed({70, 146, 72, 255}), nullptr);
    b.Cylinder(0.28f, 0.0f, 0.9f, 1.42f, 7, Fixed({86, 162, 80, 255}), nullptr);
}

void Rock(MeshBuilder& b) {
    b.Push(Scaled(1, 0.6f, 0.85f));
    b.Sphere({0, 0.2f, 0}, 0.38f, 3, 7, Fixed({142, 140, 136, 255}));
    b.Pop();
    b.Push(At(0.3f, 0, 0.15f) * Scaled(1, 0.7f, 1));
    b.Sphere({0, 0.08f, 0}, 0.16f, 3, 6, Fixed({124, 122, 118, 255}));
    b.Pop();
}

void Ruin(MeshBuilder& b) {
    const Color32 stone{196, 184, 160, 255}, dark{160, 148, 126, 255};
    b.Box({-0.3f, 0, -0.3f}, {0.3f, 0.12f, 0.3f}, Fixed(dark));
    b.Cylinder(0.17f, 0.17f, 0.12f, 0.8f, 8, Fixed(stone), nullptr);
    // Broken off at the top.
    b.Push(At(0, 0.8f, 0) * TurnZ(12));
    b.Cylinder(0.17f, 0.15f, 0.0f, 0.12f, 8, Fixed(stone), nullptr);
    b.Pop();
    b.Push(At(0.45f, 0, 0.2f) * TurnY(30));
    b.Box({-0.2f, 0, -0.09f}, {0.2f, 0.16f, 0.09f}, Fixed(dark));
    b.Pop();
}

void Block(MeshBuilder& b) {
    const Paint side = Fixed({150, 138, 124, 255}), top = Fixed({204, 190, 166, 255});
    b.Box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, side, &top);
}

void Disc(MeshBuilder& b) {
    const Paint side = Fixed({150, 138, 124, 255}), top = Fixed({204, 190, 166, 255});
    b.Cylinder(0.5f, 0.5f, 0, 1, 16, side, &top);
}

// ---- crowd banners: a pole over a crowd's leader, its flag in the crowd's colour ----
//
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
        return {{-w, c.y - r}, {w, c.y - r}, {w, c.y - w}, {r, c.y - w}, {r, c.y + w}, {w, c.y + w},
                {w, c.y + r}, {-w, c.y + r}, {-w, c.y + w}, {-r, c.y + w}, {-r, c.y - w}, {-w, c.y - w}};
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

struct Recipe {
    const char* name;
    std::function<void(MeshBuilder&)> build;
    float shadow = 0;
    bool scenery = false;
    Strike strike = Strike::Lunge;
    Color32 halo{0, 0, 0, 0};
};

// A coin turned to the camera, glowing in its own colour.
Recipe Pickup(const char* name, Color32 color, Icon icon) {
    return {name, [color, icon](MeshBuilder& b) { Coin(b, color, icon); }, 0.11f, false, Strike::Lunge, color};
}

std::vector<Recipe> Recipes() {
    const GroundLook meadow{{122, 188, 92, 255}, {113, 178, 85, 255}, {128, 98, 70, 255}, {170, 136, 96, 255},
                            {84, 134, 70, 255}};
    const GroundLook stone{{208, 192, 156, 255}, {198, 181, 146, 255}, {112, 102, 94, 255}, {150, 140, 128, 255},
                           {156, 134, 100, 255}};
    return {
        {"soldierSword", SwordSoldier, 0.075f},
        {"soldierArcher", ArcherSoldier, 0.075f, false, Strike::Shot},
        {"soldierWizard", WizardSoldier, 0.075f, false, Strike::Shot},
        {"soldierNeutral", NeutralSoldier, 0.07f},
        {"carrier", Carrier, 0.15f},
        Pickup("pickupSpeed", {250, 196, 20, 255}, LightningIcon),
        Pickup("pickupShield", {40, 130, 250, 255}, ShieldIcon),
        Pickup("pickupDamage", {226, 44, 36, 255}, StarIcon),
        Pickup("pickupChangeSword", {245, 128, 24, 255}, SwordIcon),
        Pickup("pickupChangeArcher", {48, 176, 72, 255}, BowIcon),
        Pickup("pickupChangeWizard", {148, 64, 220, 255}, HatIcon),
        {"markSpeed", SpeedMark},
        {"markShield", ShieldMark},
        {"markDamage", DamageMark},
        {"arrow", [](MeshBuilder& b) { Arrow(b, kSteel, kWood, kWhite); }},
        {"arrowMiss", [](MeshBuilder& b) { Arrow(b, {150, 150, 150, 255}, {150, 130, 110, 255}, {190, 190, 190, 255}); }},
        {"bolt", [](MeshBuilder& b) { Bolt(b, {190, 110, 255, 255}, {240, 200, 255, 255}); }},
        {"boltMiss", [](MeshBuilder& b) { Bolt(b, {150, 140, 170, 255}, {200, 196, 210, 255}); }},
        {"slash", [](MeshBuilder& b) { Slash(b, {255, 250, 225, 255}); }},
        {"slashMiss", [](MeshBuilder& b) { Slash(b, {170, 170, 176, 255}); }},
        {"groundNewbie", [meadow](MeshBuilder& b) { Ground(b, meadow); }},
        {"groundLater", [stone](MeshBuilder& b) { Ground(b, stone); }},
        {"tree", Tree, 0.5f, true},
        {"rock", Rock, 0.4f, true},
        {"ruin", Ruin, 0.4f, true},
        {"block", Block},
        {"disc", Disc},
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

}  // namespace

ShapeLibrary::ShapeLibrary() {
    for (const Recipe& r : Recipes()) {
        Shape s;
        s.name = r.name;
        MeshBuilder builder(s.mesh);
        r.build(builder);
        s.bounds = s.mesh.ComputeBounds();
        s.shadow = r.shadow;
        s.scenery = r.scenery;
        s.strike = r.strike;
        s.halo = r.halo;
        shapes_.push_back(std::move(s));
    }
}

const ShapeLibrary& ShapeLibrary::Get() {
    static const ShapeLibrary library;
    return library;
}

ShapeId ShapeLibrary::Find(std::string_view name) const {
    for (std::size_t i = 0; i < shapes_.size(); ++i)
        if (shapes_[i].name == name) return static_cast<ShapeId>(i);
    return kNoShape;
}

}  // namespace Platform::Render
