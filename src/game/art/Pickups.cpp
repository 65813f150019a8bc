// The pick-ups: one row each gives its coin and the sparkle that rises round
// it, under the one name its template's model and effect both carry.
//
// A coin stands upright with an icon on both faces. It is made for a turning
// icon object whose own z axis is the world's up (so that turning about its
// forward axis spins the coin): its local y faces the camera.
#include <cmath>

#include "game/art/ArtKit.h"
#include "platform/BuiltForSize.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace Ecs::Art {

namespace {

using Platform::Render::ParticleLayer;
using Motion = Platform::Render::ParticleMotion;

using Icon = void (*)(MeshBuilder&, const Paint&);

void Coin(MeshBuilder& b, Color32 color, Icon icon) {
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
    const Vec2 bolt[] = {{0.022f, 0.085f},   {-0.05f, -0.008f}, {-0.006f, -0.008f},
                         {-0.024f, -0.085f}, {0.05f, 0.014f},   {0.006f, 0.014f}};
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
    const Vec2 hat[] = {{-0.08f, -0.05f}, {0.08f, -0.05f},  {0.08f, -0.03f},  {0.03f, -0.03f},
                        {0.025f, 0.04f},  {-0.01f, 0.085f}, {-0.03f, -0.03f}, {-0.08f, -0.03f}};
    b.Extrude(hat, 0.046f, p, p);
}

struct Pickup {
    const char* name;
    Color32 coin;  // and the glow behind it
    Icon icon;
    Color32 spark;  // the sparkle's colour as it rises, and as it fades out
    Color32 fade;
};

const Pickup kPickups[] = {
    {"pickupSpeed", {250, 196, 20, 255}, LightningIcon, {255, 240, 150, 255}, {255, 200, 20, 255}},
    {"pickupShield", {40, 130, 250, 255}, ShieldIcon, {190, 230, 255, 255}, {40, 130, 250, 255}},
    {"pickupDamage", {226, 44, 36, 255}, StarIcon, {255, 190, 170, 255}, {230, 40, 30, 255}},
    {"pickupChangeSword", {245, 128, 24, 255}, SwordIcon, {255, 210, 160, 255}, {245, 128, 24, 255}},
    {"pickupChangeArcher", {48, 176, 72, 255}, BowIcon, {190, 255, 200, 255}, {48, 176, 72, 255}},
    {"pickupChangeWizard", {148, 64, 220, 255}, HatIcon, {220, 190, 255, 255}, {148, 64, 220, 255}},
};

}  // namespace

std::vector<ShapeRecipe> PickupShapes() {
    std::vector<ShapeRecipe> out;
    // A coin turned to the camera, glowing in its own colour.
    for (const Pickup& p : kPickups)
        out.push_back({p.name, [p](MeshBuilder& b) { Coin(b, p.coin, p.icon); }, 0.11f, false, Strike::Lunge, p.coin});
    return out;
}

void AddPickupEffects(Platform::Render::EffectLibrary& library) {
    for (const Pickup& p : kPickups) {
        const ParticleLayer sparkle{.motion = Motion::Rise,
                                    .count = 10,
                                    .duration = 1.0f,
                                    .loop = true,
                                    .from = p.spark,
                                    .to = p.fade,
                                    .glow = 1,
                                    .size0 = 0.04f,
                                    .size1 = 0.01f,
                                    .speed = 0.3f,
                                    .height = 0.05f,
                                    .radius = 0.16f};
        library.Add(p.name, {{sparkle}});
    }
}

}  // namespace Ecs::Art

THRONG_BUILT_FOR_SIZE_END
