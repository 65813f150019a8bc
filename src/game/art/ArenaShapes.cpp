// The arena (its floor, wall and the land beyond), the hills round the world,
// the scenery inside it and the menu's stage.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/art/ArtKit.h"
#include "platform/BuiltForSize.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace Ecs::Art {

namespace {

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
            const Vec3 corners[] = {
                {at(i), 0, at(k)}, {at(i), 0, at(k + 1)}, {at(i + 1), 0, at(k + 1)}, {at(i + 1), 0, at(k)}};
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
        b.Box({x0, kHeight, z0 - thickness * 0.1f}, {x1, kHeight + kCapHeight, z1 + thickness * 0.1f},
              Fixed(Shade(look.cap, 0.8f)), &cap);
        for (int q = 0; q <= 4; ++q) {
            const float x = x0 + (x1 - x0) * static_cast<float>(q) / 4;
            const float half = thickness * 0.8f;
            const float lo = std::max(x0, x - half), hi = std::min(x1, x + half);
            b.Box({lo, kFooting, z0 - thickness * 0.3f}, {hi, kPost, z1 + thickness * 0.3f}, Fixed(look.stoneDark));
            b.Box({lo - thickness * 0.15f, kPost, z0 - thickness * 0.45f},
                  {hi + thickness * 0.15f, kPost + kCapHeight, z1 + thickness * 0.45f}, Fixed(Shade(look.cap, 0.85f)),
                  &cap);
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
            const Vec3 corners[] = {
                {x0, -0.03f, z0}, {x0, -0.03f, z0 + step}, {x0 + step, -0.03f, z0 + step}, {x0 + step, -0.03f, z0}};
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
        const Vec3 bTop = point(k, ring.RadiusAt(k), ring.CrestAt(k)),
                   cTop = point(k + 1, ring.RadiusAt(k + 1), ring.CrestAt(k + 1));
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

}  // namespace

std::vector<ShapeRecipe> ArenaShapes() {
    // The floors' mean colours are those of the checks they replace, (117.5, 183, 88.5) and (203, 186.5, 151):
    // the crowd colours are chosen against them.
    const GroundLook meadow{
        {118, 183, 89, 255}, 0.05f, 0.035f, {150, 138, 118, 255}, {118, 108, 96, 255}, {176, 164, 140, 255},
        {84, 134, 70, 255},  1};
    const GroundLook stone{
        {203, 187, 151, 255}, 0.035f, 0.0f, {176, 150, 112, 255}, {138, 118, 92, 255}, {214, 196, 160, 255},
        {156, 134, 100, 255}, 2};
    const HillsLook greenHills{{78, 128, 70, 255},
                               {96, 146, 80, 255},
                               {124, 150, 138, 255},
                               {150, 172, 164, 255},
                               {50, 104, 58, 255},
                               {104, 72, 46, 255},
                               false,
                               3};
    const HillsLook dryHills{{164, 138, 102, 255},
                             {186, 160, 120, 255},
                             {168, 160, 150, 255},
                             {190, 182, 170, 255},
                             {140, 120, 96, 255},
                             {0, 0, 0, 255},
                             true,
                             4};
    return {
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
    };
}

}  // namespace Ecs::Art

THRONG_BUILT_FOR_SIZE_END
