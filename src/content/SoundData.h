// The game's sound recipes and music loops, read and checked from
// data/sounds.json (named by the manifest's "sounds" key).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/DataError.h"
#include "platform/audio/Synth.h"

namespace Content {

struct SoundBank {
    std::map<std::string, Platform::SoundRecipe> sounds;  // by name: "recruit", "pickupShield"
    std::map<std::string, Platform::MusicLoop> music;     // "menu", "match"
};

// Every effect and loop the game plays; a file must give each one, and no other.
const std::vector<std::string>& SoundNames();
const std::vector<std::string>& MusicNames();

// Reads a parsed sounds document. Every problem goes to `errors` as
// file: /json/pointer: reason; returns false when there was any.
bool ReadSounds(const nlohmann::json& document, const std::string& file, SoundBank& bank, DataErrors& errors);

// Reads dataDir/relative (through ReadDataFile and ParseDataJson) and then ReadSounds.
bool LoadSounds(const std::filesystem::path& dataDir, const std::string& relative, SoundBank& bank, DataErrors& errors);

}  // namespace Content
