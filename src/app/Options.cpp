#include "Options.h"

#include <cmath>
#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>

namespace App {

std::optional<int> ParseCommandLine(int argc, const char* const* argv, Options& options) {
    CLI::App app{"Throng: steer a crowd of soldiers, recruit, fight, be the last crowd standing."};
    app.set_help_flag("-h,--help", "Show this help and exit");
    app.add_flag("--headless", options.headless, "Run without a window; print progress on stderr and a JSON summary on stdout");
    std::int64_t frames = 0;
    double seconds = 0;
    auto* framesOpt = app.add_option("--frames", frames, "Headless: stop after N frames")->check(CLI::Range(std::int64_t{0}, std::int64_t{100000000}));
    auto* secondsOpt = app.add_option("--seconds", seconds, "Headless: stop after T seconds of game time (default 60)")->check(CLI::Range(0.0, 1e7));
    framesOpt->excludes(secondsOpt);
    app.add_option("--dt", options.dt, "Headless: seconds per frame (default 1/60); the engine counts at most 0.1 s a frame")
        ->check(CLI::Range(1e-4f, 1.0f));
    app.add_option("--seed", options.seed, "Seed of the game's random numbers (default 1)");
    app.add_flag("--validate-data", options.validateData, "Check every authored data file, list every error, and exit");
    int level = 0;
    auto* levelOpt = app.add_option("--level", level,
                                    "Play as if the stored level were N (0-based; default: the stored \"CurrentLevel\")")
                         ->check(CLI::Range(0, 1000000000));
    app.add_option("--data", options.dataDir, "Directory of authored data (default: the bundled data/)");
    app.add_option("--settings", options.settingsPath,
                   "Settings file (default: $THRONG_SETTINGS, else $XDG_DATA_HOME/throng/settings.json)");
    app.add_option("--report", options.reportPath, "Headless: also write the JSON summary to FILE");
    app.footer(
        "Exit status: 0 on success, 2 on bad usage or bad data, 1 on a runtime failure.\n"
        "Example: throng --headless --frames 600 --seed 7 --report run.json\n");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "throng: " << e.what() << "\nRun 'throng --help' for the options.\n";
        return 2;
    }
    if (*framesOpt) options.frames = frames;
    if (*secondsOpt) options.seconds = seconds;
    if (*levelOpt) options.level = level;
    if (options.dataDir.empty()) options.dataDir = THRONG_DEFAULT_DATA_DIR;
    std::error_code ec;
    if (!std::filesystem::is_directory(options.dataDir, ec)) {
        std::cerr << "throng: --data " << options.dataDir << ": not a directory\n";
        return 2;
    }
    return std::nullopt;
}

}  // namespace App
