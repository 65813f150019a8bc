/*
 * Turns the command line into one run of the program and hands that run's result back as the exit
 * code. Runs that play the game get crash reporting set up first, while checking data and taking a
 * screenshot go without it. An exception that escapes a run ends here with exit code 1.
 */
#include <exception>
#include <iostream>

#include "app/CrashReport.h"
#include "app/DesktopRunner.h"
#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "platform/Paths.h"
#include "app/Replay.h"
#include "app/Screenshot.h"
#include "platform/window/GlfwWindow.h"

int main(int argc, char** argv) {
    App::Options options;
    if (auto code = App::ParseCommandLine(argc, argv, options)) return *code;
    const bool plays = !options.validateData && options.screenshotPath.empty();
    if (plays) {
        // Crash reports live beside the settings file.
        std::filesystem::path dir = Platform::ResolveSettingsPath(options.settingsPath).parent_path();
        // A bare file name has an empty parent path, which here means the current directory.
        if (dir.empty()) dir = ".";
        App::MentionEarlierCrashes(dir, std::cerr);
        App::InstallCrashReport(dir, argc, argv);
    }
    try {
        // The order decides when several modes are asked for: validation wins over a screenshot,
        // then a replay, then headless play.
        if (options.validateData) return App::ValidateData(options, std::cout, std::cerr);
        if (!options.screenshotPath.empty()) return App::RunScreenshot(options, std::cout, std::cerr);
        if (!options.replayPath.empty()) return App::RunReplay(options, std::cout, std::cerr);
        if (options.headless) return App::RunHeadless(options, std::cout, std::cerr);
        if (!Platform::GlfwWindow::DisplayAvailable()) {
            std::cerr << "throng: no display ($DISPLAY or $WAYLAND_DISPLAY is unset): playing headless\n";
            return App::RunHeadless(options, std::cout, std::cerr);
        }
        return App::RunDesktop(options, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "throng: " << e.what() << "\n";
        if (plays) App::ReportException(e.what());
        return 1;
    }
}
