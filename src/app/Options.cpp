#include "Options.h"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "Files.h"
#include "PointerInput.h"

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
    std::string dragFile;
    auto* dragOpt = app.add_option("--drag", options.drag,
                                   "Headless: steer with a scripted pointer, \"t:x,y;t:x,y;t:up\": from game time t the "
                                   "pointer is held at pixel (x, y) (y up; linear between held points); \"t:up\" "
                                   "releases; a point after a release presses again. Example: \"0.5:400,300;1.5:600,300;2:up\"");
    auto* dragFileOpt =
        app.add_option("--drag-file", dragFile, "Headless: read the --drag script from FILE (newlines count as ';')")
            ->excludes(dragOpt);
    app.add_flag("--autoplay", options.autoplay,
                 "Headless: the autoplay bot plays the player's crowd through the pointer; without --frames or "
                 "--seconds the run lasts until the level ends, at most 600 game seconds")
        ->excludes(dragOpt, dragFileOpt);
    app.add_option("--campaign", options.campaign,
                   "Headless: play K levels in a row through the menu and the result screen, as a player would; "
                   "wins move the stored level on and the coins add up (--seconds caps each level)")
        ->check(CLI::Range(1, 10000));
    app.add_option("--screenshot", options.screenshotPath,
                   "Render --frames frames (default 60) off the screen and write the last one to FILE as PNG; "
                   "needs a display (xvfb-run gives one)");
    app.add_option("--scene", options.scene, "Scene to start in: menu (default) or game (the stored or --level level)")
        ->check(CLI::IsMember({"menu", "game"}));
    std::string size;
    app.add_option("--size", size, "Picture or window size in pixels, WxH (default 1080x1920 for a picture, 450x800 for a window)");
    app.footer(
        "Exit status: 0 on success, 2 on bad usage or bad data, 1 on a runtime failure.\n"
        "Example: throng --headless --frames 600 --seed 7 --report run.json\n"
        "Example: xvfb-run -a throng --screenshot game.png --scene game --size 390x844 --frames 240\n");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "throng: " << e.what() << "\nRun 'throng --help' for the options.\n";
        return 2;
    }
    if (!size.empty()) {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        std::istringstream in(size);
        if (!(in >> w >> x >> h) || x != 'x' || (in >> extra) || w < 16 || h < 16 || w > 8192 || h > 8192) {
            std::cerr << "throng: --size " << size << ": must be WxH, each 16 to 8192 pixels, e.g. 390x844\n";
            return 2;
        }
        options.width = w;
        options.height = h;
    }
    if (*framesOpt) options.frames = frames;
    if (*secondsOpt) options.seconds = seconds;
    if (*levelOpt) options.level = level;
    if (!dragFile.empty()) {
        std::string reason;
        auto text = Platform::Files::ReadAll(dragFile, &reason);
        if (!text) {
            std::cerr << "throng: --drag-file " << dragFile << ": " << reason << "\n";
            return 2;
        }
        for (char& c : *text)
            if (c == '\n' || c == '\r') c = ';';
        options.drag = *text;
    }
    if (!options.drag.empty()) {
        std::string error;
        if (!Platform::ScriptedPointer::Parse(options.drag, &error)) {
            std::cerr << "throng: --drag: " << error << "\n";
            return 2;
        }
    }
    if (options.dataDir.empty()) options.dataDir = THRONG_DEFAULT_DATA_DIR;
    std::error_code ec;
    if (!std::filesystem::is_directory(options.dataDir, ec)) {
        std::cerr << "throng: --data " << options.dataDir << ": not a directory\n";
        return 2;
    }
    return std::nullopt;
}

}  // namespace App
