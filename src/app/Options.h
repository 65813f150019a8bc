// What the command line asks the program to do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace App {

// A moment of a match to take a picture at (--at): a game time, or a time
// after the first frame an event of the player's match is seen.
struct Moment {
    enum class Event {
        Time,    // `seconds` is the game time, the menu's first frame included
        Win,     // the win screen comes up
        Lose,    // the lose screen comes up
        Boost,   // the player's crowd has a speed, shield or double-damage boost running
        Fight,   // three of the player's soldiers (all, when fewer) have an enemy soldier in reach
        Battle,  // the most soldiers of and against the player's crowd in reach at once, over the match
    };
    Event event = Event::Time;
    double seconds = 0;  // Time: the game time; an event: seconds after it
};

// Parses --at: "SECONDS", "EVENT" or "EVENT+SECONDS"; an event alone waits
// the event's own default (DefaultDelay). On failure says why in `error`.
std::optional<Moment> ParseMoment(const std::string& text, std::string& error);
// "12.5", "win+2": what ParseMoment reads back as the same moment.
std::string ToString(const Moment& moment);
// Seconds a bare event name waits after the event: long enough for what it
// brings to be on screen (a result panel counted up, a boost's ring shown).
double DefaultDelay(Moment::Event event);
// "win", "fight", ...; "" for Time.
const char* EventName(Moment::Event event);

struct Options {
    bool headless = false;
    bool validateData = false;           // check the authored data and exit
    std::optional<std::int64_t> frames;  // run this many frames
    std::optional<double> seconds;       // or this many game seconds
    float dt = 1.0f / 60.0f;             // seconds per frame
    std::uint64_t seed = 1;
    std::optional<int> level;  // stored level to play; default: the stored one
    std::string dataDir;       // authored data: --data, else FindDataDir's
    std::string settingsPath;  // empty: THRONG_SETTINGS, then the XDG data directory
    std::string reportPath;    // also write the summary here
    std::string drag;          // scripted pointer for the player's crowd, "t:x,y;...;t:up"
    bool autoplay = false;     // the autoplay bot steers the player's crowd
    bool profile = false;      // time every engine frame step and every system from the start
    int campaign = 0;          // play this many levels in a row through the menu; 0: one
    std::string recordPath;    // write what decides the match here (headless or window)
    std::string replayPath;    // play this recording (or crash report) back headless

    // On the screen.
    std::string screenshotPath;  // render frames off the screen and write the last one here (PNG)
    std::string scene = "menu";  // the screen a window or a picture starts on: menu, shop, settings or game
    std::optional<Moment> at;    // a picture: the moment of the match to show, in place of --frames
    int width = 0, height = 0;   // picture or window size in pixels; 0: the default
};

// Where the authored data was looked for, and the folder found.
struct DataSearch {
    std::filesystem::path found;      // empty: no folder
    std::vector<std::string> looked;  // each place tried, in order, and why it was passed over
};

// The data folder, first found of: the --data value; $THRONG_DATA (set and not
// empty); <the program's folder>/data (a build tree or an unpacked folder);
// <the program's folder>/<installedRelative> (the share folder of the prefix
// the program is installed in, ../share/throng/data from bin/). --data and
// $THRONG_DATA are the player's own choice: when not a folder, nothing else is
// tried, so a typo never plays other data. An empty programDir skips the two.
DataSearch FindDataDir(const std::string& cliValue, const char* envValue, const std::filesystem::path& programDir,
                       const std::filesystem::path& installedRelative);

// The folder of the running program (/proc/self/exe, links followed); empty
// where there is none (the browser).
std::filesystem::path ProgramDir();

// Parses argv. Returns the exit code to stop with (0 after --help, 2 on bad
// usage, having printed why), or nothing to go on.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, Options& options);

}  // namespace App
