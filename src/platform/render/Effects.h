// Particle effects, by the name a ParticleEffect carries: the engine emits
// them, the game says what each one looks like. Each particle is a pure
// function of the effect's clock, its index and a seed, so an effect needs no
// state of its own and looks the same in every frame at that time.
//
// Usage: the game adds a recipe (layers of particles) for each effect name once
// at start-up through EffectLibrary::Edit().Add(name, recipe), with the look of
// a name it has no recipe for (SetFallback) and of a fallen soldier's burst
// (SetDeathBurst), before the first frame is built; its shapes are added at the
// same time (render/Shapes.h). FrameBuilder then calls EmitEffect for every
// playing effect, EffectLift for the object that carries one, and
// EmitDeathBurst for every tinted object in its "Death" state. EmitLayers draws
// any layers straight, for a look that is not in the library. What the library
// was not given, it does not draw.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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

enum class ParticleMotion {
    Burst,   // flung out from the centre, pulled down by gravity
    Rise,    // drifting up from a disc round the centre
    Orbit,   // circling the centre
    Ring,    // a ring on the ground that widens
    Trail,   // left behind along the object's -z as it flies
    Streak,  // blown back along the object's -x, at its feet
};

// Particles that move alike; lengths are in the effect object's units.
struct ParticleLayer {
    ParticleMotion motion = ParticleMotion::Burst;
    int count = 8;
    float duration = 1;  // seconds one particle lives
    bool loop = false;
    Color32 from{255, 255, 255, 255}, to{255, 255, 255, 255};
    float glow = 0;  // 1: adds light; 0: covers
    float size0 = 0.05f, size1 = 0.02f;
    float speed = 1;       // world units per second (Orbit: turns per second)
    float gravity = 0;     // world units per second squared, downwards
    float height = 0.05f;  // above the object's origin
    float radius = 0.1f;
    float stagger = 0;  // one-shot: particles start over this many seconds
};

struct EffectRecipe {
    std::vector<ParticleLayer> layers;
    float lift = 0;  // world units the effect's object and all it carries stand raised while it plays
};

// A fallen soldier's burst: its layers from the colour of its crowd, over after `seconds`.
struct DeathBurst {
    std::function<std::vector<ParticleLayer>(Color)> layers;
    float seconds = 0;
};

class EffectLibrary {
public:
    // The one library, empty until the game fills it.
    static const EffectLibrary& Get();
    static EffectLibrary& Edit();

    // A name already there is replaced.
    void Add(std::string name, EffectRecipe recipe);
    void SetFallback(EffectRecipe recipe) { fallback_ = std::move(recipe); }
    void SetDeathBurst(DeathBurst burst) { deathBurst_ = std::move(burst); }

    // Null for a name it has no recipe for.
    const EffectRecipe* Find(std::string_view name) const;
    const EffectRecipe& Fallback() const { return fallback_; }
    const DeathBurst& Burst() const { return deathBurst_; }

private:
    EffectLibrary() = default;
    std::vector<std::pair<std::string, EffectRecipe>> effects_;
    EffectRecipe fallback_;
    DeathBurst deathBurst_;
};

// Appends the particles of `layers` `time` seconds after they started, placed
// by the effect object's world matrix. One-shot layers leave nothing once over.
void EmitLayers(std::span<const ParticleLayer> layers, float time, const Mat4& world, std::uint64_t seed,
                std::vector<Sprite>& out);

// The same for the effect of that name (an unknown one shows the fallback).
void EmitEffect(std::string_view effect, float time, const Mat4& world, std::uint64_t seed, std::vector<Sprite>& out);

bool IsKnownEffect(std::string_view effect);

// How far from the effect object's origin, in its own units, a particle of
// these layers (of the effect of that name; of a fallen soldier's burst) can
// be seen at any time: a ball round the origin that holds every sprite whole.
float LayersReach(std::span<const ParticleLayer> layers);
float EffectReach(std::string_view effect);
float DeathBurstReach();

// How far up `effect`, `time` seconds in, lifts the object that carries it
// (its parent) and all that carries: 0 for effects that lift nothing.
float EffectLift(std::string_view effect, float time);

// A fallen soldier's burst in its crowd's colour, `time` seconds after its
// fall began, at the feet placed by `world`.
void EmitDeathBurst(Color color, float time, const Mat4& world, std::uint64_t seed, std::vector<Sprite>& out);

}  // namespace Platform::Render
