// The game's one random generator (PCG32), with draw rules that do not depend on
// the standard library's distributions, so seeded games match on every build.
//
// Use: draw through engine.random, the one generator the simulation uses,
// seeded when the engine is made (Engine's seed); Range and Value are the draws
// the game's rules are written in. Order matters: the same draws in the same
// order give the same game. Not here: anything from <random>, whose
// distributions differ between standard libraries.
#pragma once

#include <cstdint>

namespace Platform {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }

    void Seed(std::uint64_t seed);
    std::uint32_t NextU32();

    // Integer in [min, max); returns min when max <= min.
    int Range(int min, int max);
    // Float in [min, max], both ends included.
    float Range(float min, float max);
    // Float in [0, 1], both ends included.
    float Value();

    std::uint64_t State() const { return state_; }

    // How a raw 32-bit draw becomes a float in [0, 1]: the top 24 bits over
    // 2^24 - 1 steps, so 0 and 1 are both reachable and equally likely.
    static float ToUnit(std::uint32_t draw) {
        return static_cast<float>(draw >> 8) / static_cast<float>((1u << 24) - 1);
    }
    // Exact at both ends: unit 0 gives min and unit 1 gives max, bit for bit.
    static float Lerp(float min, float max, float unit) { return min * (1.0f - unit) + max * unit; }

private:
    std::uint64_t state_ = 0;
    std::uint64_t increment_ = 0;
};

}  // namespace Platform
