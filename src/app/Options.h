// What the command line asks the program to do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace App {

struct Options {
    bool headless = false;
    bool validateData = false;            // check the authored data and exit
    std::optional<std::int64_t> frames;   // run this many frames
    std::optional<double> seconds;        // or this many game seconds
    float dt = 1.0f / 60.0f;              // seconds per frame
    std::uint64_t seed = 1;
    std::optional<int> level;             // stored level to play; default: the stored one
    std::string dataDir;                  // authored data
    std::string settingsPath;             // empty: THRONG_SETTINGS, then the XDG data directory
    std::string reportPath;               // also write the summary here
    std::string drag;                     // scripted pointer for the player's crowd, "t:x,y;...;t:up"
    bool autoplay = false;                // the autoplay bot steers the player's crowd
    int campaign = 0;                     // play this many levels in a row through the menu; 0: one

    // On the screen.
    std::string screenshotPath;           // render frames off the screen and write the last one here (PNG)
    std::string scene = "menu";           // the scene a window or a picture starts in: "menu" or "game"
    int width = 0, height = 0;            // picture or window size in pixels; 0: the default
};

// Parses argv. Returns the exit code to stop with (0 after --help, 2 on bad
// usage, having printed why), or nothing to go on.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, Options& options);

}  // namespace App
