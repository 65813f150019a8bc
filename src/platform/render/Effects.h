// Particle effects, by the name a ParticleEffect carries. Each particle is a
// pure function of the effect's clock, its index and a seed, so an effect
// needs no state of its own and looks the same in every frame at that time.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace Platform::Render {

// A soft round sprite facing the camera. The colour is premultiplied: a
// sprite with alpha 0 adds light, one with alpha 1 covers what is behind.
struct Sprite {
    Vec3 position{0, 0, 0};
    float size = 0;  // world units across
    Color color;
};

// Appends the particles of `effect` (an unknown name shows a soft sparkle
// ring) `time` seconds after it started, placed by the effect object's world
// matrix. One-shot effects leave nothing once they are over.
void EmitEffect(std::string_view effect, float time, const Mat4& world, std::uint64_t seed, std::vector<Sprite>& out);

bool IsKnownEffect(std::string_view effect);

// How far up `effect`, `time` seconds in, lifts the object that carries it
// (its parent) and all that carries: 0 for effects that lift nothing.
float EffectLift(std::string_view effect, float time);

// A fallen soldier's burst in its crowd's colour, `time` seconds after its
// fall began, at the feet placed by `world`. Over after kDeathBurstSeconds.
inline constexpr float kDeathBurstSeconds = 0.75f;
void EmitDeathBurst(Color color, float time, const Mat4& world, std::uint64_t seed, std::vector<Sprite>& out);

}  // namespace Platform::Render
