// The soldiers of each kind, the carrier, the marks a boost puts over a unit
// and the shots that fly between them.
#include <cmath>
#include <span>
#include <vector>

#include "game/art/ArtKit.h"
#include "platform/BuiltForSize.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace Ecs::Art {

namespace {

// The camera looks along +z: the -z side of a model faces the player, so
// what a soldier holds is held on that side.
constexpr float kNear = -1;

// A soldier whose ball stands less than this share of the screen's height tall
// is drawn with its stand-in from afar: on a phone, a soldier about ten pixels
// tall, well below the soldiers of a game at its closest camera.
constexpr float kFarBelow = 0.02f;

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

// ---- the same soldiers seen from afar: their silhouettes and colours in at
// most 60 triangles, with the parts too small to make out left off. Nothing
// is seen from below, so no part has a bottom. ----

// A box's sides, and its top when `top`.
void Shell(MeshBuilder& b, Vec3 lo, Vec3 hi, const Paint& paint, bool top = true) {
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    b.Quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, paint);
    b.Quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, paint);
    if (top) b.Quad({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, paint);
    b.Quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, paint);
    b.Quad({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, paint);
}

// A flat polygon seen from both sides.
void Card(MeshBuilder& b, std::span<const Vec3> corners, const Paint& paint) {
    b.Face(corners, paint);
    std::vector<Vec3> back(corners.rbegin(), corners.rend());
    b.Face(back, paint);
}

// The sides of a frustum along +y (a cone when r1 is 0), open at both ends.
void Prism(MeshBuilder& b, float r0, float r1, float y0, float y1, int sides, const Paint& paint) {
    const auto at = [&](int k, float r, float y) {
        const float a = 2 * 3.14159265f * static_cast<float>(k % sides) / static_cast<float>(sides);
        return Vec3(r * std::cos(a), y, r * std::sin(a));
    };
    for (int k = 0; k < sides; ++k) {
        if (r1 <= 0)
            b.Triangle(at(k, r0, y0), at(k, 0, y1), at(k + 1, r0, y0), paint);
        else
            b.Quad(at(k, r0, y0), at(k, r1, y1), at(k + 1, r1, y1), at(k + 1, r0, y0), paint);
    }
}

// Legs together, and the body with the arms: 18 triangles.
void FarBody(MeshBuilder& b, const Paint& clothes) {
    Shell(b, {-0.02f, 0, -0.036f}, {0.022f, 0.062f, 0.036f}, Fixed(kDark), false);
    Shell(b, {-0.036f, 0.058f, -0.062f}, {0.036f, 0.152f, 0.062f}, clothes);
}

// The face's sides, under whatever the soldier wears on top: 8 triangles.
void FarHead(MeshBuilder& b) { Shell(b, {-0.034f, 0.152f, -0.034f}, {0.034f, 0.2f, 0.034f}, Fixed(kSkin), false); }

void FarSwordSoldier(MeshBuilder& b) {
    FarBody(b, Worn());
    FarHead(b);
    b.Push(At(0, 0.198f, 0));
    Shell(b, {-0.038f, 0, -0.038f}, {0.038f, 0.04f, 0.038f}, Fixed(kSteel));
    Shell(b, {-0.034f, 0.04f, -0.01f}, {0.03f, 0.07f, 0.01f}, Worn());
    b.Pop();
    // The shield, a flat hexagon on the far arm.
    b.Push(At(0.012f, 0.11f, 0.07f));
    std::vector<Vec3> shield;
    for (int k = 0; k < 6; ++k) {
        const float a = 2 * 3.14159265f * static_cast<float>(k) / 6;
        shield.emplace_back(0.05f * std::cos(a), 0.05f * std::sin(a), 0);
    }
    Card(b, shield, Worn());
    b.Pop();
    // The blade, raised as the full soldier holds it, to its point.
    b.Push(At(0.05f, 0.1f, kNear * 0.072f) * TurnZ(-28));
    const Vec3 blade[] = {
        {-0.01f, 0.0f, 0}, {0.01f, 0.0f, 0}, {0.01f, 0.17f, 0}, {0.0f, 0.195f, 0}, {-0.01f, 0.17f, 0}};
    Card(b, blade, Fixed(kSteel, 0.15f));
    b.Pop();
}

void FarArcherSoldier(MeshBuilder& b) {
    FarBody(b, Worn());
    FarHead(b);
    b.Push(At(-0.004f, 0, 0) * TurnY(45));
    Prism(b, 0.054f, 0, 0.196f, 0.3f, 4, Worn(0.85f));
    b.Pop();
    b.Push(At(-0.05f, 0.1f, 0.0f) * TurnZ(-20));
    Shell(b, {-0.014f, 0, -0.016f}, {0.014f, 0.125f, 0.016f}, Fixed(kLeather));
    b.Pop();
    // The bow in two straight limbs and its string.
    b.Push(At(0.072f, 0.12f, kNear * 0.07f));
    const float tipX = -0.1f + 0.11f * std::cos(glm::radians(62.0f)), tipY = 0.11f * std::sin(glm::radians(62.0f));
    for (float side : {-1.0f, 1.0f}) {
        const Vec2 belly(0.01f, 0), tip(tipX, side * tipY);
        const Vec2 d = glm::normalize(tip - belly), across = 0.009f * Vec2(-d.y, d.x);
        const Vec3 limb[] = {{belly - across, 0}, {tip - across, 0}, {tip + across, 0}, {belly + across, 0}};
        Card(b, limb, Fixed(kWood));
    }
    const Vec3 string[] = {
        {tipX - 0.002f, -tipY, 0}, {tipX + 0.002f, -tipY, 0}, {tipX + 0.002f, tipY, 0}, {tipX - 0.002f, tipY, 0}};
    Card(b, string, Fixed(kWhite, 0.3f));
    b.Pop();
}

void FarWizardSoldier(MeshBuilder& b) {
    Prism(b, 0.06f, 0.04f, 0.0f, 0.155f, 6, Worn());
    Shell(b, {-0.016f, 0.084f, -0.064f}, {0.018f, 0.148f, 0.064f}, Worn(0.8f));
    FarHead(b);
    b.Quad({0.042f, 0.138f, -0.026f}, {0.042f, 0.184f, -0.026f}, {0.042f, 0.184f, 0.026f}, {0.042f, 0.138f, 0.026f},
           Fixed(kWhite));
    // The brim, flat: too thin for its rim to show.
    std::vector<Vec3> brim;
    for (int k = 6; k > 0; --k) {
        const float a = 2 * 3.14159265f * static_cast<float>(k) / 6;
        brim.emplace_back(0.068f * std::cos(a), 0.224f, 0.068f * std::sin(a));
    }
    b.Face(brim, Worn(0.7f));
    b.Push(At(0, 0.224f, 0) * TurnZ(14));
    Prism(b, 0.044f, 0, 0.0f, 0.144f, 6, Worn(0.8f));
    b.Pop();
    b.Push(At(0.062f, 0, kNear * 0.07f));
    const Vec3 staff[] = {{-0.009f, 0, 0}, {0.009f, 0, 0}, {0.008f, 0.33f, 0}, {-0.008f, 0.33f, 0}};
    Card(b, staff, Fixed(kWood));
    b.Sphere({0, 0.35f, 0}, 0.028f, 2, 4, Fixed({150, 235, 255, 255}, 1));
    b.Pop();
}

void FarNeutralSoldier(MeshBuilder& b) {
    FarBody(b, Worn());
    FarHead(b);
    Shell(b, {-0.037f, 0.2f, -0.037f}, {0.03f, 0.232f, 0.037f}, Fixed({110, 74, 40, 255}));
}

// ---- boost marks, children of a unit; they do not hop with the model ----

void SpeedMark(MeshBuilder& b) {
    const Paint p = Fixed({255, 214, 40, 255}, 1);
    b.Push(At(0, 0.012f, 0) * TurnX(90));
    for (float x : {-0.07f, -0.12f}) {
        const Vec2 chevron[] = {{x, -0.04f},        {x + 0.02f, -0.04f}, {x + 0.05f, 0.0f},
                                {x + 0.02f, 0.04f}, {x, 0.04f},          {x + 0.03f, 0.0f}};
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
        const Vec2 chevron[] = {{-0.04f, y},         {0.0f, y + 0.03f},  {0.04f, y},
                                {0.04f, y + 0.016f}, {0.0f, y + 0.046f}, {-0.04f, y + 0.016f}};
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

}  // namespace

std::vector<ShapeRecipe> UnitShapes() {
    return {
        {"soldierSword", SwordSoldier, 0.075f, false, Strike::Lunge, {}, "soldierSwordFar", kFarBelow},
        {"soldierArcher", ArcherSoldier, 0.075f, false, Strike::Shot, {}, "soldierArcherFar", kFarBelow},
        {"soldierWizard", WizardSoldier, 0.075f, false, Strike::Shot, {}, "soldierWizardFar", kFarBelow},
        {"soldierNeutral", NeutralSoldier, 0.07f, false, Strike::Lunge, {}, "soldierNeutralFar", kFarBelow},
        {"carrier", Carrier, 0.15f},
    };
}

std::vector<ShapeRecipe> FarUnitShapes() {
    return {
        {"soldierSwordFar", FarSwordSoldier},
        {"soldierArcherFar", FarArcherSoldier},
        {"soldierWizardFar", FarWizardSoldier},
        {"soldierNeutralFar", FarNeutralSoldier},
    };
}

std::vector<ShapeRecipe> MarkShapes() {
    return {
        {"markSpeed", SpeedMark},
        {"markShield", ShieldMark},
        {"markDamage", DamageMark},
    };
}

std::vector<ShapeRecipe> ShotShapes() {
    return {
        {"arrow", [](MeshBuilder& b) { Arrow(b, kSteel, kWood, kWhite); }},
        {"arrowMiss",
         [](MeshBuilder& b) {
             Arrow(b, {150, 150, 150, 255}, {150, 130, 110, 255}, {190, 190, 190, 255});
         }},
        {"bolt",
         [](MeshBuilder& b) {
             Bolt(b, {190, 110, 255, 255}, {240, 200, 255, 255});
         }},
        {"boltMiss",
         [](MeshBuilder& b) {
             Bolt(b, {150, 140, 170, 255}, {200, 196, 210, 255});
         }},
        {"slash",
         [](MeshBuilder& b) {
             Slash(b, {255, 250, 225, 255});
         }},
        {"slashMiss",
         [](MeshBuilder& b) {
             Slash(b, {170, 170, 176, 255});
         }},
    };
}

}  // namespace Ecs::Art

THRONG_BUILT_FOR_SIZE_END
