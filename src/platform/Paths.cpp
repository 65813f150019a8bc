#include "platform/Paths.h"

#include <cstdlib>

namespace Platform {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The XDG rule: an empty or relative value is invalid and must be ignored.
// Without HOME the paths fall back to the working directory rather than fail,
// because a headless run in a bare container still needs somewhere to write.
std::filesystem::path BaseDir(const char* xdgVariable, const char* homeRelative) {
    const std::filesystem::path xdg = Env(xdgVariable);
    if (!xdg.empty() && xdg.is_absolute()) return xdg / "throng";
    return std::filesystem::path(Env("HOME")) / homeRelative / "throng";
}

}  // namespace

std::filesystem::path DataHome() { return BaseDir("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path StateHome() { return BaseDir("XDG_STATE_HOME", ".local/state"); }

std::filesystem::path ResolveSettingsPath(const std::string& cliOverride) {
    if (!cliOverride.empty()) return cliOverride;
    const std::string fromEnv = Env("THRONG_SETTINGS");
    if (!fromEnv.empty()) return fromEnv;
    return DataHome() / "settings.json";
}

}  // namespace Platform
