// Plays the game scene without a window and reports what happened.
#pragma once

#include <iosfwd>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "content/GameData.h"
#include "platform/scene/Engine.h"

namespace App {

// Runs the game as the options ask; prints progress on `progress` and the JSON
// summary line on `out`. Returns the process exit code.
int RunHeadless(const Options& options, std::ostream& out, std::ostream& progress);

// Loads and checks the authored data, lists every error on `err`, and returns 0
// when it is sound, 2 when it is not.
int ValidateData(const Options& options, std::ostream& out, std::ostream& err);

// Loads the authored data with the game's behaviours into the engine; lists
// every error on `err` and returns false when it cannot.
bool LoadData(Platform::Engine& engine, const std::string& dataDir, Content::GameData& data, std::ostream& err);

// The summary of a running or finished game scene.
nlohmann::ordered_json Summarise(Platform::Engine& engine, std::uint64_t seed, int level, double wallSeconds);

// Taps the first control on screen bound to `operation`, as a player would;
// false when none is shown.
bool TapControl(Platform::Engine& engine, std::string_view operation);

// "running", "win" or "lose".
std::string MatchResult(Platform::Engine& engine);

// Hash over every entity's records and every object's transform.
std::uint64_t StateHash(Platform::Engine& engine);

}  // namespace App
