#include "platform/render/Shapes.h"

#include <algorithm>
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

// Smooth value noise from 0 to 1 over whole-number cells, the same on every machine.
float Lattice(int x, int z, unsigned seed) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(z) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float SmoothNoise(float x, float z, unsigned seed) {
    const float fx = std::floor(x), fz = std::floor(z);
    const int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
    float u = x - fx, v = z - fz;
    u = u * u * (3 - 2 * u);
    v = v * v * (3 - 2 * v);
    const float a = Lattice(ix, iz, seed), b = Lattice(ix + 1, iz, seed);
    const float c = Lattice(ix, iz + 1, seed), d = Lattice(ix + 1, iz + 1, seed);
    return (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v;
}

Color32 Shade(Color32 c, float factor, std::uint8_t alpha = 255) {
    auto channel = [&](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<float>(v) * factor + 0.5f, 0.0f, 255.0f));
    };
    return {channel(c.r), channel(c.g), channel(c.b), alpha};
}

// A clear alpha asks the renderer for the fine grain of the ground.
constexpr std::uint8_t kGrain = 0;

struct GroundLook {
    Color32 floor;             // the arena's colour on average: what crowds are seen against
    float patches, stripes;    // how far light and dark patches and mown stripes stray from it (fraction)
    Color32 stone, stoneDark;  // the wall round the arena
    Color32 cap;               // the wall's top
    Color32 outside;           // the land beyond the wall
    unsigned seed;
};

// The floor's shade at a point (-0.5 to 0.5 across), before evening out: broad
// patches, faint stripes across, and a darker foot along the wall.
float FloorShade(const GroundLook& look, float x, float z) {
    float f = 1 + look.patches * (2 * SmoothNoise(x * 7 + 3, z * 7 + 5, look.seed) - 1);
    f += look.patches * 0.4f * (2 * SmoothNoise(x * 13, z * 13, look.seed + 7) - 1);
    f += look.stripes * std::cos(x * 2 * 3.14159265f * 6);
    const float edge = 0.5f - std::max(std::abs(x), std::abs(z));  // to the wall
    f -= 0.12f * std::clamp(1 - edge / 0.03f, 0.0f, 1.0f);
    return f;
}

void Floor(MeshBuilder& b, const GroundLook& look) {
    constexpr int kCells = 40;
    const float step = 1.0f / kCells;
    auto at = [&](int i) { return -0.5f + step * static_cast<float>(i); };
    // Evened out so that the floor's mean colour is exactly `look.floor`: each
    // corner stands for a quarter of a cell, so the mean over corners weighs
    // the rim's corners by half (edges) or a quarter (corners of the arena).
    double sum = 0, weight = 0;
    for (int i = 0; i <= kCells; ++i)
        for (int k = 0; k <= kCells; ++k) {
            const double w = (i == 0 || i == kCells ? 0.5 : 1) * (k == 0 || k == kCells ? 0.5 : 1);
            sum += w * FloorShade(look, at(i), at(k));
            weight += w;
        }
    const float mean = static_cast<float>(sum / weight);
    auto paint = [&](int i, int k) { return Fixed(Shade(look.floor, FloorShade(look, at(i), at(k)) / mean, kGrain)); };
    for (int i = 0; i < kCells; ++i)
        for (int k = 0; k < kCells; ++k) {
            const Vec3 corners[] = {{at(i), 0, at(k)}, {at(i), 0, at(k + 1)}, {at(i + 1), 0, at(k + 1)}, {at(i + 1), 0, at(k)}};
            const Paint paints[] = {paint(i, k), paint(i, k + 1), paint(i + 1, k + 1), paint(i + 1, k)};
            b.Face(corners, paints);
        }
}

// A dry-stone wall on the arena's edge: a footing, blocks in two shades with
// joints between them, a cap along the top and a taller post at every corner
// and quarter. Heights are world units (the ground is scaled only across).
void Wall(MeshBuilder& b, const GroundLook& look, float thickness) {
    constexpr float kFooting = 0.035f, kHeight = 0.13f, kCapHeight = 0.03f, kPost = 0.24f;
    constexpr int kBlocks = 40;  // along a side
    const Paint footing = Fixed(Shade(look.stoneDark, 0.85f)), cap = Fixed(look.cap);
    const float e = 0.5f + thickness;
    // Along +x at z from z0 to z1, from x0 to x1; the other sides are this one turned.
    auto side = [&](float x0, float x1) {
        const float z0 = 0.5f, z1 = e;
        b.Box({x0, -0.04f, z0 - thickness * 0.15f}, {x1, kFooting, z1 + thickness * 0.15f}, footing);
        const float length = (x1 - x0) / kBlocks, joint = length * 0.1f;
        for (int n = 0; n < kBlocks; ++n) {
            const float a = x0 + length * static_cast<float>(n) + joint * 0.5f;
            const float shade = 0.9f + 0.2f * Lattice(n, 3, look.seed);
            const Color32 stone = Shade(n % 2 ? look.stone : look.stoneDark, shade);
            // Every other block a little proud of the wall's face.
            const float proud = n % 3 == 0 ? thickness * 0.06f : 0;
            b.Box({a, kFooting, z0 - proud}, {a + length - joint, kHeight, z1 + proud}, Fixed(stone));
        }
        b.Box({x0, kHeight, z0 - thickness * 0.1f}, {x1, kHeight + kCapHeight, z1 + thickness * 0.1f}, Fixed(Shade(look.cap, 0.8f)), &cap);
        for (int q = 0; q <= 4; ++q) {
            const float x = x0 + (x1 - x0) * static_cast<float>(q) / 4;
            const float half = thickness * 0.8f;
            const float lo = std::max(x0, x - half), hi = std::min(x1, x + half);
            b.Box({lo, kFooting, z0 - thickness * 0.3f}, {hi, kPost, z1 + thickness * 0.3f}, Fixed(look.stoneDark));
            b.Box({lo - thickness * 0.15f, kPost, z0 - thickness * 0.45f}, {hi + thickness * 0.15f, kPost + kCapHeight, z1 + thickness * 0.45f},
                  Fixed(Shade(look.cap, 0.85f)), &cap);
        }
    };
    for (float turn : {0.0f, 90.0f, 180.0f, 270.0f}) {
        b.Push(TurnY(turn));
        side(-e, 0.5f);  // each side runs into the next one's corner
        b.Pop();
    }
}

// The land beyond the wall, out to where the haze hides it: big soft patches
// of the outside colour.
void Outside(MeshBuilder& b, const GroundLook& look) {
    constexpr float kReach = 11;  // times the arena's width: past where the haze hides everything
    constexpr int kCells = 26;
    const float step = 2 * kReach / kCells;
    auto paint = [&](int i, int k) {
        const float x = -kReach + step * static_cast<float>(i), z = -kReach + step * static_cast<float>(k);
        const float f = 0.9f + 0.2f * SmoothNoise(x * 1.3f, z * 1.3f, look.seed + 11);
        return Fixed(Shade(look.outside, f, kGrain));
    };
    for (int i = 0; i < kCells; ++i)
        for (int k = 0; k < kCells; ++k) {
            const float x0 = -kReach + step * static_cast<float>(i), z0 = -kReach + step * static_cast<float>(k);
            const Vec3 corners[] = {{x0, -0.03f, z0}, {x0, -0.03f, z0 + step}, {x0 + step, -0.03f, z0 + step}, {x0 + step, -0.03f, z0}};
            const Paint paints[] = {paint(i, k), paint(i, k + 1), paint(i + 1, k + 1), paint(i + 1, k)};
            b.Face(corners, paints);
        }
}

void Ground(MeshBuilder& b, const GroundLook& look) {
    Floor(b, look);
    Wall(b, look, 0.014f);
    Outside(b, look);
}

// Hills round the whole world, far off (world units, placed at the centre
// unscaled): a near ring with trees or crags on its crest and a taller, paler
// ring of mountains behind it, both faceted, both fading into the haze.
struct HillsLook {
    Color32 near, nearCrest, far, farCrest;
    Color32 trees, trunks;
    bool crags;  // rocks instead of trees
    unsigned seed;
};

struct HillRingShape {
    float inner, crest, outer;  // radii: the foot on the arena's side, the crest, the foot behind
    float low, high;            // the crest's lowest and highest
    int segments;
    unsigned seed;

    float Turn() const { return 2 * 3.14159265f / static_cast<float>(segments); }
    float CrestAt(int k) const {
        const int wrapped = ((k % segments) + segments) % segments;
        const float a = Turn() * static_cast<float>(wrapped);
        const float wave = 0.5f + 0.25f * std::sin(3 * a + static_cast<float>(seed)) + 0.15f * std::sin(7 * a + 1) +
                           0.1f * (2 * Lattice(wrapped, 1, seed) - 1);
        return low + (high - low) * std::clamp(wave, 0.0f, 1.0f);
    }
    float RadiusAt(int k) const {
        const int wrapped = ((k % segments) + segments) % segments;
        return crest * (1 + 0.08f * (2 * Lattice(wrapped, 2, seed) - 1));
    }
    // The front slope's height at an angle (radians) and a radius between the foot and the crest.
    float SlopeAt(float angle, float r) const {
        const float at = angle / Turn();
        const int k = static_cast<int>(std::floor(at));
        const float t = at - static_cast<float>(k);
        const float h = CrestAt(k) + (CrestAt(k + 1) - CrestAt(k)) * t;
        const float c = RadiusAt(k) + (RadiusAt(k + 1) - RadiusAt(k)) * t;
        return h * std::clamp((r - inner) / (c - inner), 0.0f, 1.0f);
    }
};

void HillRing(MeshBuilder& b, const HillRingShape& ring, Color32 foot, Color32 top) {
    auto point = [&](int k, float r, float y) {
        const float a = ring.Turn() * static_cast<float>(k % ring.segments);
        return Vec3(r * std::cos(a), y, r * std::sin(a));
    };
    for (int k = 0; k < ring.segments; ++k) {
        const Vec3 a = point(k, ring.inner, 0), d = point(k + 1, ring.inner, 0);
        const Vec3 bTop = point(k, ring.RadiusAt(k), ring.CrestAt(k)), cTop = point(k + 1, ring.RadiusAt(k + 1), ring.CrestAt(k + 1));
        // The slope that faces the arena, and the one behind the crest.
        const Vec3 front[] = {a, d, cTop, bTop};
        const Paint frontPaints[] = {Fixed(foot), Fixed(foot), Fixed(top), Fixed(top)};
        b.Face(front, frontPaints);
        const Vec3 back[] = {bTop, cTop, point(k + 1, ring.outer, 0), point(k, ring.outer, 0)};
        b.Face(back, Fixed(Shade(top, 0.85f)));
    }
}

void Hills(MeshBuilder& b, const HillsLook& look) {
    HillRing(b, {90, 112, 130, 12, 26, 40, look.seed + 1}, look.far, look.farCrest);
    const HillRingShape near{46, 60, 74, 3, 9, 56, look.seed};
    HillRing(b, near, look.near, look.nearCrest);
    // On the near ring's arena-facing slope, in clumps.
    constexpr int kPlaces = 150;
    const float turn = 2 * 3.14159265f / kPlaces;
    for (int k = 0; k < kPlaces; ++k) {
        if (Lattice(k, 5, look.seed) < 0.3f) continue;
        const float a = turn * (static_cast<float>(k) + Lattice(k, 6, look.seed));
        const float r = 49 + 9 * Lattice(k, 7, look.seed);
        const float y = near.SlopeAt(a, r) - 0.3f;
        const float size = 0.9f + 0.8f * Lattice(k, 8, look.seed);
        const Color32 shade = Shade(look.trees, 0.85f + 0.3f * Lattice(k, 10, look.seed));
        b.Push(At(r * std::cos(a), y, r * std::sin(a)) * Scaled(size, size, size));
        if (look.crags) {
            b.Push(TurnY(Lattice(k, 9, look.seed) * 90));
            b.Cylinder(1.1f, 0.4f, 0, 1.5f, 5, Fixed(shade), nullptr);
            b.Pop();
        } else {
            b.Cylinder(0.14f, 0.11f, 0, 0.9f, 5, Fixed(look.trunks), nullptr);
            b.Cylinder(0.8f, 0, 0.6f, 2.8f, 6, Fixed(shade), nullptr);
        }
        b.Pop();
    }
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

// A round stone plinth with a glowing gold band: what the menu's figures stand on.
void Pedestal(MeshBuilder& b) {
    const Paint stone = Fixed({132, 128, 142, 255}), light = Fixed({168, 164, 178, 255});
    b.Cylinder(0.56f, 0.5f, 0, 0.06f, 20, Fixed({110, 106, 120, 255}), nullptr);
    b.Cylinder(0.48f, 0.46f, 0.06f, 0.26f, 20, stone, nullptr);
    b.Cylinder(0.5f, 0.5f, 0.24f, 0.28f, 20, Fixed(kGold, 0.7f), nullptr);
    b.Cylinder(0.54f, 0.54f, 0.28f, 0.32f, 20, stone, &light);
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
    // The floors' mean colours are those of the checks they replace, (117.5, 183, 88.5) and (203, 186.5, 151):
    // the crowd colours are chosen against them.
    const GroundLook meadow{{118, 183, 89, 255}, 0.05f, 0.035f, {150, 138, 118, 255}, {118, 108, 96, 255},
                            {176, 164, 140, 255}, {84, 134, 70, 255}, 1};
    const GroundLook stone{{203, 187, 151, 255}, 0.035f, 0.0f, {176, 150, 112, 255}, {138, 118, 92, 255},
                           {214, 196, 160, 255}, {156, 134, 100, 255}, 2};
    const HillsLook greenHills{{78, 128, 70, 255}, {96, 146, 80, 255}, {124, 150, 138, 255}, {150, 172, 164, 255},
                               {50, 104, 58, 255}, {104, 72, 46, 255}, false, 3};
    const HillsLook dryHills{{164, 138, 102, 255}, {186, 160, 120, 255}, {168, 160, 150, 255}, {190, 182, 170, 255},
                             {140, 120, 96, 255}, {0, 0, 0, 255}, true, 4};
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
        {"hillsNewbie", [greenHills](MeshBuilder& b) { Hills(b, greenHills); }},
        {"hillsLater", [dryHills](MeshBuilder& b) { Hills(b, dryHills); }},
        {"tree", Tree, 0.5f, true},
        {"rock", Rock, 0.4f, true},
        {"ruin", Ruin, 0.4f, true},
        {"pedestal", Pedestal, 0.6f},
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
