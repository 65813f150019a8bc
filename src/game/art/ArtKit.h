// What the game's model files share: the palette, paints and placements, and
// the catalogue row each of them hands to RegisterGameArt.
#pragma once

#include <functional>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Effects.h"
#include "platform/render/Mesh.h"
#include "platform/render/Pose.h"

namespace Ecs::Art {

using Platform::Color;
using Platform::Color32;
using Platform::Mat4;
using Platform::Vec2;
using Platform::Vec3;
using Platform::Render::MeshBuilder;
using Platform::Render::Paint;
using Platform::Render::Strike;

inline constexpr Color32 kSkin{238, 196, 152, 255};
inline constexpr Color32 kDark{52, 44, 40, 255};
inline constexpr Color32 kEye{30, 24, 22, 255};
inline constexpr Color32 kSteel{196, 204, 216, 255};
inline constexpr Color32 kGold{240, 190, 50, 255};
inline constexpr Color32 kWood{132, 86, 44, 255};
inline constexpr Color32 kLeather{104, 70, 40, 255};
inline constexpr Color32 kWhite{245, 245, 240, 255};
inline constexpr Color32 kBlack{0, 0, 0, 255};

inline Paint Fixed(Color32 c, float glow = 0) { return Paint{c, 0, glow}; }
// The wearer's colour, or over black a darker shade of it.
inline Paint Worn(float amount = 1) { return Paint{kBlack, amount, 0}; }

inline Mat4 At(float x, float y, float z) { return glm::translate(Mat4(1.0f), Vec3(x, y, z)); }
inline Mat4 TurnX(float degrees) { return glm::rotate(Mat4(1.0f), glm::radians(degrees), Vec3(1, 0, 0)); }
inline Mat4 TurnY(float degrees) { return glm::rotate(Mat4(1.0f), glm::radians(degrees), Vec3(0, 1, 0)); }
inline Mat4 TurnZ(float degrees) { return glm::rotate(Mat4(1.0f), glm::radians(degrees), Vec3(0, 0, 1)); }
inline Mat4 Scaled(float x, float y, float z) { return glm::scale(Mat4(1.0f), Vec3(x, y, z)); }

// A model in the catalogue: how it is built and how the renderer treats it.
struct ShapeRecipe {
    const char* name;
    std::function<void(MeshBuilder&)> build;
    float shadow = 0;
    bool scenery = false;
    Strike strike = Strike::Lunge;
    Color32 halo{0, 0, 0, 0};
    // Drawn in its place when it stands this small on the screen (Shape::lowDetail).
    const char* lowDetail = nullptr;
    float lowDetailBelow = 0;
};

// The catalogue by file, in the order the shapes are drawn.
std::vector<ShapeRecipe> UnitShapes();     // soldiers and the carrier (UnitShapes.cpp)
std::vector<ShapeRecipe> PickupShapes();   // the coins (Pickups.cpp)
std::vector<ShapeRecipe> MarkShapes();     // boost marks over a unit (UnitShapes.cpp)
std::vector<ShapeRecipe> ShotShapes();     // arrows, bolts, slashes (UnitShapes.cpp)
std::vector<ShapeRecipe> ArenaShapes();    // grounds, hills, scenery, the menu's stage (ArenaShapes.cpp)
std::vector<ShapeRecipe> BannerShapes();   // crowd banners (BannerShapes.cpp)
std::vector<ShapeRecipe> FarUnitShapes();  // the soldiers' low-detail stand-ins (UnitShapes.cpp)

void AddEffects(Platform::Render::EffectLibrary& library);        // GameEffects.cpp
void AddPickupEffects(Platform::Render::EffectLibrary& library);  // Pickups.cpp

}  // namespace Ecs::Art
