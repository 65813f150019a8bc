/*
 * Turns effect recipes into sprites as a pure function of elapsed time, seed and particle number,
 * with no particle state kept between frames, so the same arguments give the same sprites. The
 * recipes and the death burst live in one process-wide library, and names it lacks draw its
 * fallback recipe. Emission looks up the layers, works out each particle in local space, then
 * applies the world matrix and appends to the caller's list. The reach functions bound those
 * layers in the same local space, before any world scale.
 */
#include "platform/render/Effects.h"

#include <algorithm>
#include <cmath>

namespace Platform::Render {

namespace {

constexpr float kPi = 3.14159265358979f;

// splitmix64: a well-spread value from the seed and the particle's number.
std::uint64_t Mix(std::uint64_t x) {
    // Without this addition an input of zero would come out as zero, since the shifts and
    // multiplications below leave it unchanged.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

struct Draws {
    float r[4];
};

// Cuts one 64-bit hash into four 16-bit draws, each from 0 to 1 with both ends included. The
// particle keeps its draws from frame to frame, which is what makes its path continuous.
Draws DrawsFor(std::uint64_t seed, int layer, int particle) {
    std::uint64_t h =
        Mix(seed * 0x100000001B3ull + static_cast<std::uint64_t>(layer) * 7919u + static_cast<std::uint64_t>(particle));
    Draws d{};
    for (float& v : d.r) {
        v = static_cast<float>(h & 0xFFFF) / 65535.0f;
        h >>= 16;
    }
    return d;
}

// The result's alpha is fixed at 1 whatever the inputs hold; EmitLayers works out the sprite's
// alpha itself.
Color Lerp(Color32 a, Color32 b, float f) {
    const Color ca = a.ToColor(), cb = b.ToColor();
    return Color{ca.r + (cb.r - ca.r) * f, ca.g + (cb.g - ca.g) * f, ca.b + (cb.b - ca.b) * f, 1};
}

}  // namespace

void EmitLayers(std::span<const ParticleLayer> layers, float time, const Mat4& world, std::uint64_t seed,
                std::vector<Sprite>& out) {
    // Written as a negation so that a NaN time is turned away along with negative ones.
    if (!(time >= 0)) return;
    // Sprite sizes take the length of the world's x axis alone, so they follow the placement
    // exactly only when its scale is uniform.
    const float scale = glm::length(Vec3(world[0]));
    int layerIndex = 0;
    for (const ParticleLayer& layer : layers) {
        ++layerIndex;
        for (int i = 0; i < layer.count; ++i) {
            const Draws d = DrawsFor(seed, layerIndex, i);
            float t;
            if (layer.loop) {
                // Spread over the cycle so a looping effect never pulses as one.
                t = std::fmod(time +
                                  layer.duration * (static_cast<float>(i) + d.r[0]) / static_cast<float>(layer.count),
                              layer.duration);
            } else {
                // Births are spread over the first stagger of time, so a one-shot layer can last
                // until duration plus stagger.
                t = time - layer.stagger * d.r[3];
                if (t < 0 || t > layer.duration) continue;
            }
            const float f = std::clamp(t / layer.duration, 0.0f, 1.0f);
            Vec3 local(0, layer.height, 0);
            const float a = 2 * kPi * d.r[1];
            switch (layer.motion) {
                case ParticleMotion::Burst: {
                    // Keeps the direction at unit length and above the horizontal: up = 0.6 gives
                    // across = 0.8.
                    const float up = 0.25f + 0.75f * d.r[2];
                    const float across = std::sqrt(std::max(0.0f, 1 - up * up));
                    const Vec3 dir(across * std::cos(a), up, across * std::sin(a));
                    const float v = layer.speed * (0.5f + 0.5f * d.r[0]);
                    local += dir * v * t - Vec3(0, 0.5f * layer.gravity * t * t, 0);
                    break;
                }
                case ParticleMotion::Rise:
                    local +=
                        Vec3(std::cos(a) * layer.radius * d.r[2], layer.speed * t, std::sin(a) * layer.radius * d.r[2]);
                    break;
                case ParticleMotion::Orbit: {
                    // Uses the effect's time, not the particle's own t, so the angle does not jump
                    // when a looping life wraps. Speed counts turns here: with 4 particles at
                    // speed 0.5, particle 1 stands at 0.75 of a turn at time 1.
                    const float turn =
                        2 * kPi * (static_cast<float>(i) / static_cast<float>(layer.count) + layer.speed * time);
                    local += Vec3(std::cos(turn) * layer.radius, 0.03f * std::sin(turn * 3 + a),
                                  std::sin(turn) * layer.radius);
                    break;
                }
                case ParticleMotion::Ring: {
                    const float turn = 2 * kPi * static_cast<float>(i) / static_cast<float>(layer.count);
                    const float r = layer.radius + layer.speed * t;
                    local += Vec3(std::cos(turn) * r, 0, std::sin(turn) * r);
                    break;
                }
                case ParticleMotion::Trail:
                    local += Vec3((d.r[1] - 0.5f) * 0.03f, (d.r[2] - 0.5f) * 0.03f, -layer.radius * f);
                    break;
                case ParticleMotion::Streak:
                    local += Vec3(-0.05f - layer.radius * f, 0.02f * d.r[2], (d.r[1] - 0.5f) * 0.12f);
                    break;
            }
            // In and out softly rather than popping.
            const float fade = std::min(1.0f, f * 8) * (1 - f);
            const Color c = Lerp(layer.from, layer.to, f);
            Sprite s;
            s.position = Vec3(world * glm::vec4(local, 1.0f));
            s.size = (layer.size0 + (layer.size1 - layer.size0) * f) * scale;
            // Colour is already multiplied by fade, as premultiplied blending expects. There, glow
            // 1 gives alpha 0 and purely adds light, while glow 0 covers what is behind.
            s.color = Color{c.r * fade, c.g * fade, c.b * fade, fade * (1 - layer.glow)};
            out.push_back(s);
        }
    }
}

// Built on the first call, so it is ready even for code running during another file's static
// initialisation.
EffectLibrary& EffectLibrary::Edit() {
    static EffectLibrary library;
    return library;
}

const EffectLibrary& EffectLibrary::Get() { return Edit(); }

void EffectLibrary::Add(std::string name, EffectRecipe recipe) {
    for (auto& [known, existing] : effects_)
        if (known == name) {
            // Replacing in place keeps names unique, and a pointer obtained earlier from Find then
            // reads the new recipe.
            existing = std::move(recipe);
            return;
        }
    effects_.emplace_back(std::move(name), std::move(recipe));
}

const EffectRecipe* EffectLibrary::Find(std::string_view name) const {
    for (const auto& [known, recipe] : effects_)
        if (name == known) return &recipe;
    return nullptr;
}

bool IsKnownEffect(std::string_view effect) { return EffectLibrary::Get().Find(effect) != nullptr; }

float LayersReach(std::span<const ParticleLayer> layers) {
    float reach = 0;
    for (const ParticleLayer& l : layers) {
        // Every motion stays within its height, its radius, what its speed and
        // gravity carry it in one life, and the small jitters some add.
        const float d = std::abs(l.duration);
        // A generous bound: speed 2, gravity 4 and duration 1 give 2 + 2 = 4, even for motions
        // that ignore gravity.
        const float moved = std::abs(l.speed) * d + 0.5f * std::abs(l.gravity) * d * d;
        const float size = std::max(std::abs(l.size0), std::abs(l.size1));
        reach = std::max(reach, std::abs(l.height) + std::abs(l.radius) + moved + 0.2f + size);
    }
    return reach;
}

float EffectReach(std::string_view effect) {
    const EffectLibrary& library = EffectLibrary::Get();
    const EffectRecipe* recipe = library.Find(effect);
    return LayersReach((recipe ? *recipe : library.Fallback()).layers);
}

float DeathBurstReach() {
    const DeathBurst& burst = EffectLibrary::Get().Burst();
    // White is a placeholder, as LayersReach reads no colours; with no burst set the reach is 0.
    return burst.layers ? LayersReach(burst.layers(Color{1, 1, 1, 1})) : 0;
}

float EffectLift(std::string_view effect, float time) {
    const EffectRecipe* recipe = EffectLibrary::Get().Find(effect);
    const float lift = recipe ? recipe->lift : EffectLibrary::Get().Fallback().lift;
    if (lift == 0) return 0;
    // Up with a quick ease as the effect starts, then a slow bob so the pick looks alive.
    constexpr float kRiseSeconds = 0.25f;
    const float k = std::clamp(time / kRiseSeconds, 0.0f, 1.0f);
    // Smoothstep starts and ends with zero slope: halfway through the rise, k = 0.5 gives 0.5.
    // Afterwards the bob stays within 12 percent of the lift.
    const float eased = k * k * (3 - 2 * k);
    return lift * eased * (1 + 0.12f * std::sin(time * 2.4f));
}

void EmitEffect(std::string_view name, float time, const Mat4& world, std::uint64_t seed, std::vector<Sprite>& out) {
    const EffectLibrary& library = EffectLibrary::Get();
    const EffectRecipe* recipe = library.Find(name);
    // The recipe's lift is not added here; a caller that wants it must put it into world.
    EmitLayers((recipe ? *recipe : library.Fallback()).layers, time, world, seed, out);
}

void EmitDeathBurst(Color color, float time, const Mat4& world, std::uint64_t seed, std::vector<Sprite>& out) {
    const DeathBurst& burst = EffectLibrary::Get().Burst();
    // The burst's own length cuts off its layers, even looping or staggered ones that would still
    // have particles.
    if (!burst.layers || !(time >= 0) || time > burst.seconds) return;
    EmitLayers(burst.layers(color), time, world, seed, out);
}

}  // namespace Platform::Render
