#include "platform/render/Effects.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Platform::Render {

namespace {

constexpr float kPi = 3.14159265358979f;

enum class Motion {
    Burst,   // flung out from the centre, pulled down by gravity
    Rise,    // drifting up from a disc round the centre
    Orbit,   // circling the centre
    Ring,    // a ring on the ground that widens
    Trail,   // left behind along the object's -z as it flies
    Streak,  // blown back along the object's -x, at its feet
};

struct Layer {
    Motion motion = Motion::Burst;
    int count = 8;
    float duration = 1;   // seconds one particle lives
    bool loop = false;
    Color32 from{255, 255, 255, 255}, to{255, 255, 255, 255};
    float glow = 0;       // 1: adds light; 0: covers
    float size0 = 0.05f, size1 = 0.02f;
    float speed = 1;      // world units per second (Orbit: turns per second)
    float gravity = 0;    // world units per second squared, downwards
    float height = 0.05f; // above the object's origin
    float radius = 0.1f;
    float stagger = 0;    // one-shot: particles start over this many seconds
};

struct Effect {
    std::string name;
    std::vector<Layer> layers;
    float lift = 0;  // world units the effect's object and all it carries stand raised while it plays
};

const std::vector<Effect>& Effects() {
    static const std::vector<Effect> effects{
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
    {"pickupSpeed",
     {{.motion = Motion::Rise, .count = 10, .duration = 1.0f, .loop = true, .from = {255, 240, 150, 255},
       .to = {255, 200, 20, 255}, .glow = 1, .size0 = 0.04f, .size1 = 0.01f, .speed = 0.3f, .height = 0.05f,
       .radius = 0.16f}}},
    {"pickupShield",
     {{.motion = Motion::Rise, .count = 10, .duration = 1.0f, .loop = true, .from = {190, 230, 255, 255},
       .to = {40, 130, 250, 255}, .glow = 1, .size0 = 0.04f, .size1 = 0.01f, .speed = 0.3f, .height = 0.05f,
       .radius = 0.16f}}},
    {"pickupDamage",
     {{.motion = Motion::Rise, .count = 10, .duration = 1.0f, .loop = true, .from = {255, 190, 170, 255},
       .to = {230, 40, 30, 255}, .glow = 1, .size0 = 0.04f, .size1 = 0.01f, .speed = 0.3f, .height = 0.05f,
       .radius = 0.16f}}},
    {"pickupChangeSword",
     {{.motion = Motion::Rise, .count = 10, .duration = 1.0f, .loop = true, .from = {255, 210, 160, 255},
       .to = {245, 128, 24, 255}, .glow = 1, .size0 = 0.04f, .size1 = 0.01f, .speed = 0.3f, .height = 0.05f,
       .radius = 0.16f}}},
    {"pickupChangeArcher",
     {{.motion = Motion::Rise, .count = 10, .duration = 1.0f, .loop = true, .from = {190, 255, 200, 255},
       .to = {48, 176, 72, 255}, .glow = 1, .size0 = 0.04f, .size1 = 0.01f, .speed = 0.3f, .height = 0.05f,
       .radius = 0.16f}}},
    {"pickupChangeWizard",
     {{.motion = Motion::Rise, .count = 10, .duration = 1.0f, .loop = true, .from = {220, 190, 255, 255},
       .to = {148, 64, 220, 255}, .glow = 1, .size0 = 0.04f, .size1 = 0.01f, .speed = 0.3f, .height = 0.05f,
       .radius = 0.16f}}},
    };
    return effects;
}

// A sparkle ring: for a selection, or any effect the renderer has no look for.
const Effect& Fallback() {
    static const Effect fallback{"", {{.motion = Motion::Orbit, .count = 14, .duration = 1.2f, .loop = true,
                             .from = {255, 250, 210, 255}, .to = {255, 200, 60, 255}, .glow = 1, .size0 = 0.05f,
                             .size1 = 0.05f, .speed = 0.5f, .height = 0.12f, .radius = 0.16f}}};
    return fallback;
}

const Effect& Find(std::string_view name) {
    for (const Effect& e : Effects())
        if (name == e.name) return e;
    return Fallback();
}

// splitmix64: a well-spread value from the seed and the particle's number.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

struct Draws {
    float r[4];
};

Draws DrawsFor(std::uint64_t seed, int layer, int particle) {
    std::uint64_t h = Mix(seed * 0x100000001B3ull + static_cast<std::uint64_t>(layer) * 7919u +
                          static_cast<std::uint64_t>(particle));
    Draws d{};
    for (float& v : d.r) {
        v = static_cast<float>(h & 0xFFFF) / 65535.0f;
        h >>= 16;
    }
    return d;
}

Color Lerp(Color32 a, Color32 b, float f) {
    const Color ca = a.ToColor(), cb = b.ToColor();
    return Color{ca.r + (cb.r - ca.r) * f, ca.g + (cb.g - ca.g) * f, ca.b + (cb.b - ca.b) * f, 1};
}

void EmitLayers(const std::vector<Layer>& layers, float time, const Mat4& world, std::uint64_t seed,
                std::vector<Sprite>& out) {
    if (!(time >= 0)) return;
    const float scale = glm::length(Vec3(world[0]));
    int layerIndex = 0;
    for (const Layer& layer : layers) {
        ++layerIndex;
        for (int i = 0; i < layer.count; ++i) {
            const Draws d = DrawsFor(seed, layerIndex, i);
            float t;
            if (layer.loop) {
                // Spread over the cycle so a looping effect never pulses as one.
                t = std::fmod(time + layer.duration * (static_cast<float>(i) + d.r[0]) / static_cast<float>(layer.count),
                              layer.duration);
            } else {
                t = time - layer.stagger * d.r[3];
                if (t < 0 || t > layer.duration) continue;
            }
            const float f = std::clamp(t / layer.duration, 0.0f, 1.0f);
            Vec3 local(0, layer.height, 0);
            const float a = 2 * kPi * d.r[1];
            switch (layer.motion) {
                case Motion::Burst: {
                    const float up = 0.25f + 0.75f * d.r[2];
                    const float across = std::sqrt(std::max(0.0f, 1 - up * up));
                    const Vec3 dir(across * std::cos(a), up, across * std::sin(a));
                    const float v = layer.speed * (0.5f + 0.5f * d.r[0]);
                    local += dir * v * t - Vec3(0, 0.5f * layer.gravity * t * t, 0);
                    break;
                }
                case Motion::Rise:
                    local += Vec3(std::cos(a) * layer.radius * d.r[2], layer.speed * t, std::sin(a) * layer.radius * d.r[2]);
                    break;
                case Motion::Orbit: {
                    const float turn = 2 * kPi * (static_cast<float>(i) / static_cast<float>(layer.count) + layer.speed * time);
                    local += Vec3(std::cos(turn) * layer.radius, 0.03f * std::sin(turn * 3 + a), std::sin(turn) * layer.radius);
                    break;
                }
                case Motion::Ring: {
                    const float turn = 2 * kPi * static_cast<float>(i) / static_cast<float>(layer.count);
                    const float r = layer.radius + layer.speed * t;
                    local += Vec3(std::cos(turn) * r, 0, std::sin(turn) * r);
                    break;
                }
                case Motion::Trail:
                    local += Vec3((d.r[1] - 0.5f) * 0.03f, (d.r[2] - 0.5f) * 0.03f, -layer.radius * f);
                    break;
                case Motion::Streak:
                    local += Vec3(-0.05f - layer.radius * f, 0.02f * d.r[2], (d.r[1] - 0.5f) * 0.12f);
                    break;
            }
            // In and out softly rather than popping.
            const float fade = std::min(1.0f, f * 8) * (1 - f);
            const Color c = Lerp(layer.from, layer.to, f);
            Sprite s;
            s.position = Vec3(world * glm::vec4(local, 1.0f));
            s.size = (layer.size0 + (layer.size1 - layer.size0) * f) * scale;
            s.color = Color{c.r * fade, c.g * fade, c.b * fade, fade * (1 - layer.glow)};
            out.push_back(s);
        }
    }
}

Color32 Mixed(Color a, Color b, float f) {
    const auto channel = [f](float x, float y) {
        return static_cast<std::uint8_t>(std::clamp(x + (y - x) * f, 0.0f, 1.0f) * 255 + 0.5f);
    };
    return Color32{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), 255};
}

}  // namespace

bool IsKnownEffect(std::string_view effect) { return &Find(effect) != &Fallback(); }

float EffectLift(std::string_view effect, float time) {
    const float lift = Find(effect).lift;
    if (lift == 0) return 0;
    // Up with a quick ease as the effect starts, then a slow bob so the pick looks alive.
    constexpr float kRiseSeconds = 0.25f;
    const float k = std::clamp(time / kRiseSeconds, 0.0f, 1.0f);
    const float eased = k * k * (3 - 2 * k);
    return lift * eased * (1 + 0.12f * std::sin(time * 2.4f));
}

void EmitEffect(std::string_view name, float time, const Mat4& world, std::uint64_t seed, std::vector<Sprite>& out) {
    EmitLayers(Find(name).layers, time, world, seed, out);
}

void EmitDeathBurst(Color color, float time, const Mat4& world, std::uint64_t seed, std::vector<Sprite>& out) {
    if (!(time >= 0) || time > kDeathBurstSeconds) return;
    const Color white{1, 1, 1, 1}, black{0, 0, 0, 1};
    const Color32 bright = Mixed(color, white, 0.55f), full = Mixed(color, black, 0), deep = Mixed(color, black, 0.3f);
    // Chips of the crowd's colour flung up and falling, a flat shock ring, and
    // a flash at the heart that reads even where the colour is close to the ground's.
    const std::vector<Layer> layers{
        {.motion = Motion::Burst, .count = 32, .duration = 0.7f, .from = bright, .to = deep, .glow = 0.3f,
         .size0 = 0.1f, .size1 = 0.04f, .speed = 1.6f, .gravity = 3.2f, .height = 0.12f, .stagger = 0.08f},
        {.motion = Motion::Ring, .count = 22, .duration = 0.5f, .from = {255, 255, 255, 255}, .to = full,
         .glow = 0.6f, .size0 = 0.09f, .size1 = 0.03f, .speed = 1.2f, .height = 0.02f, .radius = 0.05f},
        {.motion = Motion::Rise, .count = 3, .duration = 0.3f, .from = {255, 255, 255, 255}, .to = bright,
         .glow = 1, .size0 = 0.4f, .size1 = 0.15f, .speed = 0.2f, .height = 0.12f, .radius = 0.01f},
    };
    EmitLayers(layers, time, world, seed, out);
}

}  // namespace Platform::Render
