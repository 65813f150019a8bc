/*
 * Steps a 64-bit state and scrambles its old value into 32 bits; every draw goes through NextU32,
 * so the order of calls decides all results.
 */
#include "platform/Random.h"

#include <algorithm>

namespace Platform {

void Random::Seed(std::uint64_t seed) {
    state_ = 0;
    // The increment must be odd for the full 2^64 period.
    increment_ = (seed << 1u) | 1u;
    NextU32();
    state_ += 0x853c49e6748fea9bull ^ seed;
    NextU32();
}

std::uint32_t Random::NextU32() {
    std::uint64_t old = state_;
    state_ = old * 6364136223846793005ull + increment_;
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    // The mask turns a shift by 32, undefined when rot is 0, into 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Rejection sampling keeps every value of the span equally likely.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // A span of 10 gives 4294967290: the top 6 draws are retried, so one call may advance the
    // state more than once.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    std::uint64_t draw;
    do draw = NextU32();
    while (draw >= limit);
    return static_cast<int>(min + static_cast<std::int64_t>(draw % span));
}

float Random::Value() { return ToUnit(NextU32()); }

float Random::Range(float min, float max) {
    if (max <= min) return min;
    return std::clamp(Lerp(min, max, Value()), min, max);
}

}  // namespace Platform
