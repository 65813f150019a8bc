// The game's particle effects by the name a ParticleEffect carries, the
// sparkle shown for a name without one, and the burst where a soldier falls.
// The pick-ups' sparkles are in their own table (Pickups.cpp).
#include <algorithm>
#include <string>

#include "game/art/ArtKit.h"

namespace Ecs::Art {

namespace {

using Platform::Render::EffectRecipe;
using Platform::Render::ParticleLayer;
using Motion = Platform::Render::ParticleMotion;

// Builds the game's particle looks and hands them to the engine's effect library. Effects() holds
// a table of fixed looks, and AddEffects turns each row into a recipe filed under the row's name,
// then sets the fallback and the burst for a fall. The burst takes another path from the table:
// its layers depend on a crowd's colour, so the library receives the function DeathBurstLayers,
// which mixes its shades from that colour through Mixed. Nothing here keeps state of its own; what
// lasts is what the library is given.
struct NamedEffect {
    // The key the library files the effect under. It has to match, letter for letter, the name a
    // ParticleEffect carries, or the fallback sparkle stands in for it.
    std::string name;
    // Layers that together make one look, each with its own motion, count and duration: "spawn"
    // pairs a ring of 28 lasting 0.7 s with 16 risers lasting 0.8 s. No row in the table mixes
    // looping layers with ones that play once.
    std::vector<ParticleLayer> layers;
    // Last in the struct so that a row can leave it out and get 0; "selection" is the one row that
    // sets it, to 0.22.
    float lift = 0;  // see EffectRecipe
};

// Builds the whole table afresh on each call and returns it by value, so call it once and walk the
// result, as AddEffects does. The layers use designated initialisers, which C++ requires in the
// order ParticleLayer declares its fields: a new field goes in its place in that order, not at the
// end.
std::vector<NamedEffect> Effects() {
    // A row is a name, a braced list of layers and an optional lift. The list keeps its own braces
    // even around a single layer, as in "plusOne". Every colour in the table has alpha 255.
    return {
    {"spawn",
     {{.motion = Motion::Ring, .count = 28, .duration = 0.7f, .from = {255, 255, 255, 255}, .to = {255, 240, 200, 255},
       .glow = 0.6f, .size0 = 0.09f, .size1 = 0.03f, .speed = 1.2f, .height = 0.03f, .radius = 0.1f},
      {.motion = Motion::Rise, .count = 16, .duration = 0.8f, .from = {255, 250, 220, 255}, .to = {255, 210, 90, 255},
       .glow = 1, .size0 = 0.05f, .size1 = 0.01f, .speed = 0.6f, .height = 0.02f, .radius = 0.35f, .stagger = 0.2f}}},
    {"pickupTaken",
     {{.motion = Motion::Rise, .count = 22, .duration = 0.7f, .from = {255, 240, 150, 255}, .to = {255, 170, 40, 255},
       .glow = 1, .size0 = 0.07f, .size1 = 0.01f, .speed = 0.8f, .height = 0.05f, .radius = 0.2f, .stagger = 0.1f},
      {.motion = Motion::Ring, .count = 20, .duration = 0.5f, .from = {255, 250, 200, 255}, .to = {255, 200, 60, 255},
       .glow = 1, .size0 = 0.06f, .size1 = 0.02f, .speed = 0.9f, .height = 0.03f, .radius = 0.1f}}},
    {"plusOne",
     {{.motion = Motion::Rise, .count = 10, .duration = 0.6f, .from = {200, 255, 200, 255}, .to = {90, 230, 110, 255},
       .glow = 1, .size0 = 0.05f, .size1 = 0.01f, .speed = 0.6f, .height = 0.1f, .radius = 0.08f, .stagger = 0.1f}}},
    // The menu's stage: a slow ring of light round the pedestal, motes rising
    // through the figure on it and a soft glow behind it.
    {"spotlight",
     {{.motion = Motion::Orbit, .count = 30, .duration = 1, .loop = true, .from = {255, 236, 170, 255},
       .to = {255, 200, 90, 255}, .glow = 1, .size0 = 0.09f, .size1 = 0.09f, .speed = 0.12f, .height = 0.34f,
       .radius = 0.62f},
      {.motion = Motion::Rise, .count = 18, .duration = 2.2f, .loop = true, .from = {255, 250, 220, 255},
       .to = {255, 220, 140, 255}, .glow = 1, .size0 = 0.06f, .size1 = 0.01f, .speed = 0.55f, .height = 0.35f,
       .radius = 0.5f},
      {.motion = Motion::Orbit, .count = 1, .duration = 1, .loop = true, .from = {70, 64, 40, 255},
       .to = {70, 64, 40, 255}, .glow = 1, .size0 = 2.4f, .size1 = 2.4f, .speed = 0, .height = 1.1f, .radius = 0}}},
    // A model picked in the shop: a bright ring at its feet, a column of light
    // rising round it and a glow behind it.
    {"selection",
     {{.motion = Motion::Orbit, .count = 36, .duration = 1, .loop = true, .from = {255, 246, 200, 255},
       .to = {255, 214, 80, 255}, .glow = 1, .size0 = 0.11f, .size1 = 0.11f, .speed = 0.3f, .height = 0.03f,
       .radius = 0.42f},
      {.motion = Motion::Orbit, .count = 30, .duration = 1, .loop = true, .from = {255, 230, 150, 255},
       .to = {255, 190, 60, 255}, .glow = 1, .size0 = 0.1f, .size1 = 0.1f, .speed = -0.2f, .height = -0.3f,
       .radius = 0.5f},
      {.motion = Motion::Rise, .count = 40, .duration = 1.2f, .loop = true, .from = {255, 250, 230, 255},
       .to = {255, 200, 80, 255}, .glow = 1, .size0 = 0.09f, .size1 = 0.01f, .speed = 0.9f, .height = 0.02f,
       .radius = 0.34f},
      {.motion = Motion::Orbit, .count = 1, .duration = 1, .loop = true, .from = {150, 130, 60, 255},
       .to = {150, 130, 60, 255}, .glow = 1, .size0 = 1.9f, .size1 = 1.9f, .speed = 0, .height = 0.45f, .radius = 0}},
     0.22f},
    {"killPlayer",
     {{.motion = Motion::Burst, .count = 44, .duration = 1.0f, .from = {255, 236, 120, 255}, .to = {255, 120, 30, 255},
       .glow = 1, .size0 = 0.1f, .size1 = 0.03f, .speed = 1.8f, .gravity = 2.5f, .height = 0.1f},
      {.motion = Motion::Ring, .count = 36, .duration = 0.8f, .from = {255, 255, 255, 255}, .to = {255, 220, 120, 255},
       .glow = 0.8f, .size0 = 0.12f, .size1 = 0.04f, .speed = 2.2f, .height = 0.04f, .radius = 0.2f}}},
    // A hit: a short bright flare where it lands, then its sparks or splinters.
    {"impactSlash",
     {{.motion = Motion::Burst, .count = 14, .duration = 0.28f, .from = {255, 255, 240, 255}, .to = {255, 230, 160, 255},
       .glow = 1, .size0 = 0.065f, .size1 = 0.015f, .speed = 1.1f, .height = 0},
      {.motion = Motion::Rise, .count = 2, .duration = 0.14f, .from = {255, 255, 255, 255}, .to = {255, 240, 190, 255},
       .glow = 1, .size0 = 0.2f, .size1 = 0.06f, .speed = 0.1f, .height = 0, .radius = 0.01f}}},
    {"impactArrow",
     {{.motion = Motion::Burst, .count = 10, .duration = 0.35f, .from = {200, 180, 150, 255}, .to = {160, 140, 110, 255},
       .glow = 0, .size0 = 0.055f, .size1 = 0.02f, .speed = 0.5f, .gravity = 1, .height = 0},
      {.motion = Motion::Rise, .count = 2, .duration = 0.12f, .from = {255, 255, 245, 255}, .to = {255, 230, 180, 255},
       .glow = 1, .size0 = 0.14f, .size1 = 0.04f, .speed = 0.1f, .height = 0, .radius = 0.01f}}},
    {"impactBolt",
     {{.motion = Motion::Burst, .count = 18, .duration = 0.45f, .from = {240, 200, 255, 255}, .to = {150, 70, 255, 255},
       .glow = 1, .size0 = 0.08f, .size1 = 0.02f, .speed = 1.0f, .height = 0}}},
    {"carrierDeath",
     {{.motion = Motion::Burst, .count = 26, .duration = 0.8f, .from = {255, 220, 80, 255}, .to = {240, 160, 30, 255},
       .glow = 0.7f, .size0 = 0.07f, .size1 = 0.04f, .speed = 1.4f, .gravity = 4, .height = 0.15f},
      {.motion = Motion::Rise, .count = 12, .duration = 0.8f, .from = {220, 220, 220, 255}, .to = {160, 160, 160, 255},
       .glow = 0, .size0 = 0.1f, .size1 = 0.16f, .speed = 0.35f, .height = 0.05f, .radius = 0.12f}}},
    {"slash",
     {{.motion = Motion::Trail, .count = 6, .duration = 0.15f, .loop = true, .from = {255, 255, 240, 255},
       .to = {255, 240, 200, 255}, .glow = 1, .size0 = 0.05f, .size1 = 0.02f, .height = 0, .radius = 0.1f}}},
    {"arrowTrail",
     {{.motion = Motion::Trail, .count = 6, .duration = 0.2f, .loop = true, .from = {255, 255, 255, 255},
       .to = {220, 220, 220, 255}, .glow = 1, .size0 = 0.025f, .size1 = 0.01f, .height = 0, .radius = 0.2f}}},
    {"boltTrail",
     {{.motion = Motion::Trail, .count = 10, .duration = 0.3f, .loop = true, .from = {230, 190, 255, 255},
       .to = {140, 60, 255, 255}, .glow = 1, .size0 = 0.07f, .size1 = 0.02f, .height = 0, .radius = 0.25f}}},
    {"speedMark",
     {{.motion = Motion::Streak, .count = 8, .duration = 0.4f, .loop = true, .from = {255, 240, 140, 255},
       .to = {255, 200, 30, 255}, .glow = 1, .size0 = 0.035f, .size1 = 0.01f, .height = 0.03f, .radius = 0.18f}}},
    {"shieldMark",
     {{.motion = Motion::Orbit, .count = 8, .duration = 1.0f, .loop = true, .from = {200, 250, 255, 255},
       .to = {90, 210, 255, 255}, .glow = 1, .size0 = 0.035f, .size1 = 0.035f, .speed = 0.8f, .height = 0.09f,
       .radius = 0.09f}}},
    {"damageMark",
     {{.motion = Motion::Rise, .count = 8, .duration = 0.6f, .loop = true, .from = {255, 200, 120, 255},
       .to = {255, 40, 20, 255}, .glow = 1, .size0 = 0.035f, .size1 = 0.01f, .speed = 0.25f, .height = 0.2f,
       .radius = 0.05f}}},
    };
}

// Seconds from the start of a fall to the end of its burst.
constexpr float kDeathBurstSeconds = 0.75f;

// Blends from a to b in a straight line: f = 0 gives a, f = 1 gives b. Takes channels as floats
// from 0 to 1 and returns them as bytes.
Color32 Mixed(Color a, Color b, float f) {
    const auto channel = [f](float x, float y) {
        // The clamp comes before the scaling because converting a float outside the byte's range
        // is undefined. Adding 0.5 makes the cast round instead of cutting off: 0.5 gives 127.5 +
        // 0.5 = 128, and 1 gives 255.5, which still fits as 255.
        return static_cast<std::uint8_t>(std::clamp(x + (y - x) * f, 0.0f, 1.0f) * 255 + 0.5f);
    };
    // Alpha is set to 255 whatever a and b carry, so a see-through input still gives an opaque
    // particle.
    return Color32{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), 255};
}

// Chips of the crowd's colour flung up and falling, a flat shock ring, and
// a flash at the heart that reads even where the colour is close to the ground's.
std::vector<ParticleLayer> DeathBurstLayers(Color color) {
    // The two ends the crowd's colour is pulled towards. Their alpha plays no part, since Mixed
    // ignores it.
    const Color white{1, 1, 1, 1}, black{0, 0, 0, 1};
    // With f = 0 black adds nothing, so full is just the crowd's colour turned into bytes. Deep
    // keeps 70% of each channel. For a colour of (0.2, 0.4, 0.8), bright is (163, 186, 232), full
    // is (51, 102, 204) and deep is (36, 71, 143).
    const Color32 bright = Mixed(color, white, 0.55f), full = Mixed(color, black, 0), deep = Mixed(color, black, 0.3f);
    // The durations are graded: the flash lasts 0.3 s, the ring 0.5 s and the chips 0.7 s, so the
    // crowd's colour outlasts the white. Chips go from bright to deep, while the ring and the
    // flash start white and end in full and bright. One fall costs 32 + 22 + 3 = 57 particles.
    return {
        {.motion = Motion::Burst, .count = 32, .duration = 0.7f, .from = bright, .to = deep, .glow = 0.3f,
         .size0 = 0.1f, .size1 = 0.04f, .speed = 1.6f, .gravity = 3.2f, .height = 0.12f, .stagger = 0.08f},
        {.motion = Motion::Ring, .count = 22, .duration = 0.5f, .from = {255, 255, 255, 255}, .to = full,
         .glow = 0.6f, .size0 = 0.09f, .size1 = 0.03f, .speed = 1.2f, .height = 0.02f, .radius = 0.05f},
        {.motion = Motion::Rise, .count = 3, .duration = 0.3f, .from = {255, 255, 255, 255}, .to = bright,
         .glow = 1, .size0 = 0.4f, .size1 = 0.15f, .speed = 0.2f, .height = 0.12f, .radius = 0.01f},
    };
}

}  // namespace

// RegisterGameArt calls this once, then passes the same library to AddPickupEffects. Both tables
// therefore share one set of names, and a new effect needs a name that neither uses yet.
void AddEffects(Platform::Render::EffectLibrary& library) {
    // The loop keeps the temporary table alive until it ends. The recipe copies the layers and the
    // lift out of each row, so it holds no reference into the table once that is gone.
    for (const NamedEffect& e : Effects()) library.Add(e.name, EffectRecipe{e.layers, e.lift});
    // A sparkle ring: for any effect the game has no look for.
    library.SetFallback({{{.motion = Motion::Orbit, .count = 14, .duration = 1.2f, .loop = true,
                           .from = {255, 250, 210, 255}, .to = {255, 200, 60, 255}, .glow = 1, .size0 = 0.05f,
                           .size1 = 0.05f, .speed = 0.5f, .height = 0.12f, .radius = 0.16f}}});
    // Hands over the function itself, not a finished list, because the crowd's colour isn't known
    // yet at registration. The length beside it is a constant of its own, not worked out from the
    // layers, so look at both when changing a duration.
    library.SetDeathBurst({DeathBurstLayers, kDeathBurstSeconds});
}

}  // namespace Ecs::Art
