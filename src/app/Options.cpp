/*
 * Turns the command line into Options, or into an exit status when the program should stop there.
 * CLI11 handles option names, exclusions and help; the numbers arrive as text and are then read
 * strictly, combinations are checked, and the data folder is looked for last. A refusal prints its
 * reason on stderr and gives 2. Options is filled in as the checks go along, so it is complete
 * only when ParseCommandLine returns nullopt. The moment functions share one table of events,
 * which also feeds the error text.
 */
#include "app/Options.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <iostream>
#include <limits>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "app/Version.h"
#include "platform/Files.h"
#include "platform/PointerInput.h"

namespace App {

namespace {

// The messages and refusal texts below spell this limit out as 10000000, so a change here has to
// be made there too.
constexpr double kMaxSeconds = 1e7;  // as for --seconds

// One row ties an event's command-line name to its default wait. Moment::Event::Time has no row:
// it stands for a plain game time, and the lookups below fall through to their defaults for it.
struct EventEntry {
    const char* name;
    Moment::Event event;
    double delay;  // seconds waited after the event when none is given
};
// The order of the rows is the order in which EventList names them. A name must not contain '+',
// because ParseMoment cuts the text at the first one.
constexpr EventEntry kEvents[] = {
    {"win", Moment::Event::Win, 2.0},     {"lose", Moment::Event::Lose, 2.0},     {"boost", Moment::Event::Boost, 1.0},
    {"fight", Moment::Event::Fight, 0.5}, {"battle", Moment::Event::Battle, 0.0},
};

// Numbers on the command line are read one strict way on every build: plain
// decimal, the whole text, finite and in the option's range. CLI11's own
// conversion would wrap "-1" to the largest seed, saturate past the type's
// range, read "010" as octal and let "nan" through a range check.
template <class Int>
bool ParseWhole(const std::string& text, Int min, Int max, Int& out) {
    // from_chars skips no spaces, takes no leading '+' and reads base 10 here, so "010" is 10. For
    // an unsigned type "-1" is an error rather than a huge number.
    Int v{};
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, v);
    // stop != end refuses text with a tail, such as "12x", and ec refuses a value too large for
    // Int. `out` is written only on success, so a default already stored there survives a refusal.
    if (text.empty() || ec != std::errc() || stop != end || v < min || v > max) return false;
    out = v;
    return true;
}

// strtod rather than from_chars: the browser build's standard library has no
// floating-point from_chars. What only strtod reads (a leading '+' or space,
// hexadecimal, "inf", "nan", a value past double's range) is refused.
bool ParseDecimal(const std::string& text, double min, double max, double& out) {
    // With these characters alone, hexadecimal, "inf" and "nan" cannot get through. A '+' is
    // refused only at the front, so "1e+3" still reads as 1000.
    if (text.empty() || text[0] == '+' || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old ERANGE would otherwise
    // refuse a good number.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // The end check catches what the character filter lets by: "1.2.3" stops after "1.2", and "e5"
    // reads nothing at all.
    if (errno == ERANGE || end != text.c_str() + text.size() || !std::isfinite(v) || v < min || v > max) return false;
    // "-0" passes a minimum of 0, since -0 < 0 is false, and would later be printed with its sign.
    out = v == 0 ? 0.0 : v;  // no -0
    return true;
}

// A finite number of seconds from 0 to kMaxSeconds, all of `text`.
bool ParseSeconds(const std::string& text, double& out) { return ParseDecimal(text, 0, kMaxSeconds, out); }

// Refuses a pointer script that is not a regular file (a FIFO would block, a
// device never end) or is larger than any script a person or tool writes.
constexpr std::size_t kMaxDragFileBytes = std::size_t{4} << 20;
std::optional<std::string> ReadDragFile(const std::string& path, std::string& reason) {
    using Platform::Files::Refusal;
    Refusal refusal = Refusal::None;
    // At most 4 << 20 = 4194304 bytes, the 4 MiB that the help of --drag-file promises.
    std::optional<std::string> text = Platform::Files::ReadRegular(path, kMaxDragFileBytes, &reason, &refusal);
    // Folders and other special files share one wording; for other refusals the reason given by
    // ReadRegular stays.
    if (refusal == Refusal::Folder || refusal == Refusal::NotRegular) reason = "not a regular file";
    return text;
}

// Joins the names as "win, lose, boost, fight or battle". The first index is tested before the
// last, so a table of one row would give just its name.
std::string EventList() {
    std::string list;
    for (std::size_t i = 0; i < std::size(kEvents); ++i)
        list += std::string(i == 0 ? "" : i + 1 == std::size(kEvents) ? " or " : ", ") + kEvents[i].name;
    return list;
}

}  // namespace

std::optional<Moment> ParseMoment(const std::string& text, std::string& error) {
    Moment moment;
    // The plain number is tried before the split at '+', so "1e+3" is a time of 1000 s and not an
    // unknown event "1e". The event then keeps the default of a new Moment.
    if (ParseSeconds(text, moment.seconds)) return moment;
    const std::size_t plus = text.find('+');
    // Without a '+' find gives npos, and substr then takes the whole text as the name.
    const std::string name = text.substr(0, plus);
    for (const EventEntry& e : kEvents) {
        if (name != e.name) continue;
        moment.event = e.event;
        moment.seconds = e.delay;
        // The row's delay is in place already and is replaced only when a '+' follows: "fight"
        // waits 0.5 s, "fight+2" waits 2 s. "fight+" leaves an empty text and "fight++2" leaves
        // "+2"; both are refused.
        if (plus != std::string::npos && !ParseSeconds(text.substr(plus + 1), moment.seconds)) {
            error = "the time after \"" + name + "\" must be a number of seconds from 0 to 10000000";
            return std::nullopt;
        }
        return moment;
    }
    error = "must be a game time in seconds from 0 to 10000000, or an event (" + EventList() +
            "), optionally with +SECONDS for a time after it";
    return std::nullopt;
}

// Writes a form that ParseMoment reads back. The delay is written even when it is the default, so
// win with its usual wait becomes "win+2"; a plain time matches no row and is the number alone.
std::string ToString(const Moment& moment) {
    std::ostringstream s;
    // The stream's usual 6 digits would turn 1234567.5 into 1.23457e+06; with 15 it stays
    // 1234567.5.
    s.precision(15);
    for (const EventEntry& e : kEvents)
        if (e.event == moment.event) s << e.name << "+";
    s << moment.seconds;
    return s.str();
}

// Gives an empty string, not null, for a plain time. The names are literals, so the pointer stays
// good for the whole run.
const char* EventName(Moment::Event event) {
    for (const EventEntry& e : kEvents)
        if (e.event == event) return e.name;
    return "";
}

double DefaultDelay(Moment::Event event) {
    for (const EventEntry& e : kEvents)
        if (e.event == event) return e.delay;
    return 0;
}

// Tries the places in order of how plainly they were asked for: --data, then the environment, then
// folders near the program. A folder named by either of the first two is final: if it is not there
// the search ends without a find, so a mistyped path is not covered up by another folder. `looked`
// gathers a line for each place that failed, for the error message.
DataSearch FindDataDir(const std::string& cliValue, const char* envValue, const std::filesystem::path& programDir,
                       const std::filesystem::path& installedRelative) {
    namespace fs = std::filesystem;
    DataSearch search;
    // The error_code form does not throw: a path that is missing or cannot be examined counts as
    // no folder.
    const auto isFolder = [](const fs::path& dir) {
        std::error_code ec;
        return fs::is_directory(dir, ec);
    };
    const auto chosen = [&](const std::string& what, const std::string& dir) {
        if (isFolder(dir))
            search.found = dir;
        else
            search.looked.push_back(what + " " + dir + ": not a directory");
        return search;
    };
    if (!cliValue.empty()) return chosen("--data", cliValue);
    // A variable set to the empty string is treated as not set.
    if (envValue && *envValue) return chosen("$THRONG_DATA", envValue);
    // These lines go in only once no folder was named. A failed search near the program therefore
    // reports at least three places, while a failed named folder reports exactly one;
    // ParseCommandLine picks its message by that count.
    search.looked.push_back("--data: not given");
    search.looked.push_back("$THRONG_DATA: not set");
    if (programDir.empty()) {
        search.looked.push_back("the program's folder: not known");
    } else {
        // lexically_normal folds the ".." in the text without asking the disk: /usr/bin with
        // ../share/throng/data becomes /usr/share/throng/data, which also reads better in the
        // message.
        for (const fs::path& dir : {programDir / "data", (programDir / installedRelative).lexically_normal()}) {
            if (isFolder(dir)) {
                search.found = dir;
                return search;
            }
            search.looked.push_back(dir.string() + ": not a directory");
        }
    }
#ifdef THRONG_SOURCE_DATA_DIR  // the browser build's Node runner: never installed, run from the tree
    if (isFolder(THRONG_SOURCE_DATA_DIR)) {
        search.found = THRONG_SOURCE_DATA_DIR;
        return search;
    }
    search.looked.push_back(std::string(THRONG_SOURCE_DATA_DIR) + ": not a directory");
#endif
    return search;
}

// An empty path means the folder is not known, and FindDataDir then skips the places beside the
// program.
std::filesystem::path ProgramDir() {
#ifdef __EMSCRIPTEN__
    return {};
#else
    std::error_code ec;
    // The link names the real executable, so a program started through a symlink still looks
    // beside its own file and not beside the link. The error_code keeps a failed read from
    // throwing.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : program.parent_path();
#endif
}

// Returns the exit status when the run ends here, 0 for help and version and 2 for a refusal, or
// nullopt to go on with `options`.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, Options& options) {
    CLI::App app{"Throng: steer a crowd of soldiers, recruit, fight, be the last crowd standing."};
    app.set_help_flag("-h,--help", "Show this help and exit");
    app.set_version_flag("--version", BuildDescription(), "Show the program's name, version and commit, and exit");
    app.add_flag("--headless", options.headless,
                 "Run without a window; print progress on stderr and a JSON summary on stdout");
    // Numbers are taken as text here and read strictly below.
    std::string frames, seconds, dt, seed, level, campaign;
    auto* framesOpt = app.add_option("--frames", frames, "Headless: stop after N frames")->type_name("N");
    auto* secondsOpt = app.add_option("--seconds", seconds, "Headless: stop after T seconds of game time (default 60)")
                           ->type_name("T");
    // CLI11 applies an exclusion both ways, so it needs stating on one of the two options only.
    framesOpt->excludes(secondsOpt);
    auto* dtOpt = app.add_option("--dt", dt,
                                 "Headless: seconds per frame (default 1/60); the engine counts at most 0.1 s a frame")
                      ->type_name("S");
    auto* seedOpt = app.add_option("--seed", seed, "Seed of the game's random numbers (default 1)")->type_name("N");
    app.add_flag("--validate-data", options.validateData, "Check every authored data file, list every error, and exit");
    auto* levelOpt =
        app.add_option("--level", level,
                       "Play as if the stored level were N (0-based; default: the stored \"CurrentLevel\"); "
                       "the stored progress is left as it was")
            ->type_name("N");
    app.add_option("--data", options.dataDir,
                   "Directory of authored data (default: $THRONG_DATA, else data/ beside the program, else the "
                   "share/throng/data of the prefix it is installed in)");
    app.add_option("--settings", options.settingsPath,
                   "Settings file (default: $THRONG_SETTINGS, else $XDG_DATA_HOME/throng/settings.json)");
    app.add_option("--report", options.reportPath, "Headless: also write the JSON summary to FILE");
    std::string dragFile;
    auto* dragOpt =
        app.add_option("--drag", options.drag,
                       "Headless: steer with a scripted pointer, \"t:x,y;t:x,y;t:up\": from game time t the "
                       "pointer is held at pixel (x, y) (y up; linear between held points); \"t:up\" "
                       "releases; a point after a release presses again. Example: \"0.5:400,300;1.5:600,300;2:up\"");
    auto* dragFileOpt =
        app.add_option("--drag-file", dragFile,
                       "Headless: read the --drag script from FILE, a regular file of at most 4 MiB (each line is a "
                       "step, as each ';' is)")
            ->excludes(dragOpt);
    app.add_flag("--autoplay", options.autoplay,
                 "Headless and --screenshot --scene game: the autoplay bot plays the player's crowd through the "
                 "pointer; without --frames or --seconds a headless run lasts until the level ends, at most 600 "
                 "game seconds")
        ->excludes(dragOpt, dragFileOpt);
    app.add_flag("--profile", options.profile,
                 "Time every step of the engine's frame and every system from the first frame: a headless run's "
                 "summary gains a \"profile\" block (mean and most microseconds per frame, share of the frame); a "
                 "window opens with the profile overlay shown (F3 shows or hides it)");
    auto* campaignOpt = app.add_option("--campaign", campaign,
                                       "Headless: play K levels in a row through the menu and the result screen, as a "
                                       "player would; wins move the stored level on and the coins add up (--seconds "
                                       "caps each level)")
                            ->type_name("K");
    auto* recordOpt = app.add_option("--record", options.recordPath,
                                     "Headless or in the window: write what decides the match (seed, level, settings, "
                                     "every frame time and pointer sample, taps) to FILE, for --replay");
    // A recording already fixes the seed, the level, the frame times and the pointer, so the
    // options that would set them again are excluded. The exclusions given by name are looked up
    // at once, so --autoplay, --seed and --dt must be added before this one.
    app.add_option("--replay", options.replayPath,
                   "Play a recording made with --record (or the replay in a crash report) headless and print the "
                   "summary; exit 1 when it ends at another stateHash than the recorded one")
        ->excludes(recordOpt, dragOpt, dragFileOpt, framesOpt, secondsOpt, levelOpt)
        ->excludes("--autoplay")
        ->excludes(campaignOpt)
        ->excludes("--seed")
        ->excludes("--dt");
    auto* screenshotOpt =
        app.add_option("--screenshot", options.screenshotPath,
                       "Play --frames frames (default 60) or up to --at off the screen and write the last one to "
                       "FILE as PNG; needs a display (xvfb-run gives one)");
    screenshotOpt->excludes(recordOpt);
    // A name outside the list fails inside parse and comes out as a ParseError, so the comparisons
    // with "game" below deal only with known scenes.
    app.add_option("--scene", options.scene,
                   "Screen to start on: menu (default), shop, settings (both reached by tapping the menu's own "
                   "controls) or game (the stored or --level level, started by the menu's start control)")
        ->check(CLI::IsMember({"menu", "shop", "settings", "game"}));
    std::string at;
    // Kept as text like the numbers, since it can be a time or an event; ParseMoment decides which
    // after the parse.
    auto* atOpt =
        app.add_option("--at", at,
                       "--screenshot: the moment to show, in place of --frames: a game time in seconds "
                       "(the menu's first frame included, as --headless --seconds counts), or, with --scene "
                       "game, the first time of an event of the match: win, lose (2 s after the result screen "
                       "comes up), boost (1 s after the player's crowd starts a speed, shield or double-damage "
                       "boost), fight (0.5 s after three of its soldiers have an enemy soldier in reach), "
                       "battle (when the most soldiers of and against it are in reach at once); EVENT+S "
                       "waits S seconds after the event instead; an event that does not come before the "
                       "match ends or within 600 game seconds fails")
            ->type_name("SECONDS|EVENT[+SECONDS]")
            ->excludes(framesOpt, secondsOpt)
            ->needs(screenshotOpt);
    std::string size;
    // The default depends on what is made, a picture or a window, so without --size the width and
    // height are not touched here.
    app.add_option("--size", size,
                   "Picture or window size in pixels, WxH (default 1080x1920 for a picture, 450x800 for a window)");
    app.footer(
        "Exit status: 0 on success, 2 on bad usage or bad data, 1 on a runtime failure.\n"
        "Example: throng --headless --frames 600 --seed 7 --report run.json\n"
        "Example: xvfb-run -a throng --screenshot game.png --scene game --size 390x844 --frames 240\n"
        "Example: xvfb-run -a throng --screenshot fight.png --scene game --level 3 --seed 2 --autoplay --at fight\n");

    // Help and version also arrive as exceptions derived from ParseError, so they must be caught
    // ahead of it or they would end with status 2. They print to stdout, errors to stderr.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::cout << BuildDescription() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "throng: " << e.what() << "\nRun 'throng --help' for the options.\n";
        return 2;
    }
    // A refused number names its option, its value and what the option takes.
    const auto refuse = [](const char* option, const std::string& value, const char* rule) {
        std::cerr << "throng: " << option << " " << value << ": must be " << rule << "\n";
        return 2;
    };
    // An option tests true when it was given. Without that test the empty text of an option left
    // out would be refused as a bad number.
    if (*framesOpt) {
        std::int64_t n = 0;
        if (!ParseWhole<std::int64_t>(frames, 0, 100000000, n))
            return refuse("--frames", frames, "a whole number of frames from 0 to 100000000");
        options.frames = n;
    }
    if (*secondsOpt) {
        double t = 0;
        if (!ParseSeconds(seconds, t)) return refuse("--seconds", seconds, "a number of seconds from 0 to 10000000");
        options.seconds = t;
    }
    if (*dtOpt) {
        double t = 0;
        // The lower limit keeps the step above zero; with a step of 0 the game time would not move
        // on.
        if (!ParseDecimal(dt, 1e-4, 1.0, t)) return refuse("--dt", dt, "a number of seconds from 0.0001 to 1");
        options.dt = static_cast<float>(t);
    }
    // Goes straight into options.seed, which keeps its default when the option is absent. The full
    // 64-bit range is allowed, so only the syntax and the size of the type can refuse it.
    if (*seedOpt && !ParseWhole<std::uint64_t>(seed, 0, std::numeric_limits<std::uint64_t>::max(), options.seed))
        return refuse("--seed", seed, "a whole number from 0 to 18446744073709551615");
    if (*levelOpt) {
        int n = 0;
        if (!ParseWhole<int>(level, 0, std::numeric_limits<int>::max(), n))
            return refuse("--level", level, "a whole number from 0 to 2147483647");
        options.level = n;
    }
    if (*campaignOpt && !ParseWhole<int>(campaign, 1, 10000, options.campaign))
        return refuse("--campaign", campaign, "a whole number of levels from 1 to 10000");
    if (!size.empty()) {
        // Splits at the first 'x': "390x844" gives 390 and 844. "390x" leaves an empty height and
        // "1x2x3" fails on its width of 1, so both are refused; a capital X is not taken as the
        // separator.
        const std::size_t x = size.find('x');
        int w = 0, h = 0;
        if (x == std::string::npos || !ParseWhole<int>(size.substr(0, x), 16, 8192, w) ||
            !ParseWhole<int>(size.substr(x + 1), 16, 8192, h))
            return refuse("--size", size, "WxH, each 16 to 8192 pixels, e.g. 390x844");
        // Set only after both halves passed, so a refused size does not leave one of them changed.
        options.width = w;
        options.height = h;
    }
    if (*atOpt) {
        std::string error;
        options.at = ParseMoment(at, error);
        if (!options.at) {
            std::cerr << "throng: --at " << at << ": " << error << "\n";
            return 2;
        }
        // A plain time works on any screen, but an event needs a match to happen in.
        if (options.at->event != Moment::Event::Time && options.scene != "game") {
            std::cerr << "throng: --at " << at << ": an event happens in a match; add --scene game\n";
            return 2;
        }
    }
    // Only pictures need this check: --scene says where a picture starts, and the help offers
    // --autoplay to headless runs without it.
    if (!options.screenshotPath.empty() && options.autoplay && options.scene != "game") {
        std::cerr << "throng: --autoplay plays a match; a picture of one needs --scene game\n";
        return 2;
    }
    if (!dragFile.empty()) {
        std::string reason;
        auto text = ReadDragFile(dragFile, reason);
        if (!text) {
            std::cerr << "throng: --drag-file " << dragFile << ": " << reason << "\n";
            return 2;
        }
        // --drag and --drag-file exclude each other, so no script from the command line is
        // overwritten. From here on the text takes the same path as one given with --drag.
        options.drag = *text;  // its lines are steps, as its ';' are
    }
    if (!options.drag.empty()) {
        std::string error;
        // Parsed here only to find mistakes before the game starts; the result is dropped and
        // options.drag keeps the text.
        if (!Platform::ScriptedPointer::Parse(options.drag, &error)) {
            std::cerr << "throng: --drag: " << error << "\n";
            return 2;
        }
    }
    // THRONG_INSTALLED_DATA_DIR: the install's data folder relative to its
    // bin/ folder, from CMake's install directories (../share/throng/data).
    const DataSearch data =
        FindDataDir(options.dataDir, std::getenv("THRONG_DATA"), ProgramDir(), THRONG_INSTALLED_DATA_DIR);
    if (data.found.empty()) {
        // One entry means a folder was named by --data or $THRONG_DATA and failed, so that line
        // says it all. Otherwise the whole trail is printed with a hint on how to name a folder.
        if (data.looked.size() == 1) {
            std::cerr << "throng: " << data.looked[0] << "\n";
        } else {
            std::cerr << "throng: no data folder found; looked in turn at:\n";
            for (const std::string& place : data.looked) std::cerr << "  " << place << "\n";
            std::cerr << "Give one with --data DIR or $THRONG_DATA.\n";
        }
        return 2;
    }
    // Holds the folder that was found, wherever it came from, so later code need not know about
    // the environment or the program's place.
    options.dataDir = data.found.string();
    return std::nullopt;
}

}  // namespace App
