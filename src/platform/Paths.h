// Where the game keeps its files, following the XDG base-directory rules so
// settings and logs land where a desktop user expects them.
//
// Use: a front end calls ResolveSettingsPath once at start-up with the
// --settings value (or "") and opens its settings store there; analytics and
// logs go under StateHome(). Each call reads the environment anew and creates
// nothing. Not here: reading or writing the files (Files.h).
#pragma once

#include <filesystem>
#include <string>

namespace Platform {

// $XDG_DATA_HOME/throng, else $HOME/.local/share/throng. Holds what the player
// would miss if lost (settings).
std::filesystem::path DataHome();

// $XDG_STATE_HOME/throng, else $HOME/.local/state/throng. Holds what may be
// thrown away (analytics, logs).
std::filesystem::path StateHome();

// The --settings value when given, else $THRONG_SETTINGS when set and non-empty,
// else DataHome()/"settings.json".
std::filesystem::path ResolveSettingsPath(const std::string& cliOverride);

}  // namespace Platform
