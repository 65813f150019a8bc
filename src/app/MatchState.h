// What the running game is, as every front end reports it: the result shown,
// the state hash, the headless summary; and the tap on a control by what it
// does, as a player would make it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/ecs/EcsWorld.h"
#include "platform/scene/Engine.h"

namespace App {

// The entities that hold every record of T..., for the reports that only read the world.
template <class... T>
Platform::EcsFilter& FilterOf(Platform::EcsWorld& world) {
    return world.GetFilter(Platform::RecordMask::Of<T...>(), Platform::RecordMask{});
}

// The summary of a running or finished game scene.
nlohmann::ordered_json Summarise(Platform::Engine& engine, std::uint64_t seed, int level, double wallSeconds);

// Taps the first control on screen bound to `operation`, as a player would;
// false when none is shown.
bool TapControl(Platform::Engine& engine, std::string_view operation);

// "running", "win" or "lose".
std::string MatchResult(Platform::Engine& engine);
// The same for the game's world found already (see FindGameWorld); null: "running".
std::string MatchResult(Platform::Engine& engine, Platform::EcsWorld* world);

// Hash over every entity's records and every object's transform.
std::uint64_t StateHash(Platform::Engine& engine);

// The kills of the player's crowd counted in the game's world; 0 without one.
int PlayerKills(Platform::EcsWorld* world);

}  // namespace App
