// Vector, rotation and colour types shared by the engine layer and the game.
// Plain IEEE float math only: the simulation must give the same bits on every build.
//
// Use: Vec2, Vec3, Quat and Mat4 are GLM's types; build rotations with
// AngleAxis and IdentityRotation, and call Sin, Cos, Tan and Atan (never the
// std:: float versions) in anything the simulation computes. Color holds
// floats, Color32 8-bit channels (ToColor converts), PackedColor a Color kept
// in 8-bit channels. Not here: anything that draws, or glm's own trigonometry
// in the simulation.
#pragma once

#include <cmath>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Four floats, each 0 to 1.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
};

// Four 8-bit channels, as colours are authored.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color32&) const = default;
    Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

// A Color kept to 8 bits a channel, each channel its nearest 255th (out of
// range or not a number: the nearest end, 0 for not a number): 4 bytes where
// a Color takes 16, for a part that tens of thousands of objects carry.
// Written and read as the Color it keeps.
struct PackedColor {
    Color32 channels{255, 255, 255, 255};

    PackedColor() = default;
    PackedColor(const Color& c)  // NOLINT: written as the colour it keeps
        : channels{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)} {}
    operator Color() const { return channels.ToColor(); }  // NOLINT: read as the colour it keeps
    bool operator==(const PackedColor&) const = default;

private:
    static std::uint8_t Channel(float v) {
        return static_cast<std::uint8_t>(v > 0 ? (v < 1 ? std::lround(v * 255) : 255) : 0);
    }
};

inline Quat IdentityRotation() { return Quat(1, 0, 0, 0); }

// Sine, cosine, tangent and arc tangent for the simulation. The C libraries'
// float versions round some results differently in the last bit (the
// desktop's and the browser's disagree), the double versions rounded to float
// agree, so the same match hashes alike on both.
inline float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float Tan(float x) { return static_cast<float>(std::tan(static_cast<double>(x))); }
inline float Atan(float x) { return static_cast<float>(std::atan(static_cast<double>(x))); }
// glm::angleAxis with the sine and cosine above; `axis` of unit length.
inline Quat AngleAxis(float radians, Vec3 axis) {
    const float s = Sin(radians * 0.5f);
    return Quat(Cos(radians * 0.5f), axis.x * s, axis.y * s, axis.z * s);
}

}  // namespace Platform
