#include "app/DesktopRunner.h"

#include <chrono>
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/CrashReport.h"
#include "app/GameView.h"
#include "app/Host.h"
#include "platform/Paths.h"
#include "platform/window/GlfwWindow.h"

namespace App {

using namespace Platform;

namespace {

// Ctrl-C or a polite kill closes the window as its close button would, so a
// recording is still written.
volatile std::sig_atomic_t stopAsked = 0;
void AskToStop(int) { stopAsked = 1; }

using Clock = std::chrono::steady_clock;
double Seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// What was typed since the last frame, for the focused text field.
FrameInput Typed(GlfwWindow& window) {
    FrameInput input;
    for (GlfwWindow::Key& key : window.TakeKeys()) {
        switch (key.kind) {
            case GlfwWindow::Key::Text: input.edits.push_back({TextEdit::Kind::Type, std::move(key.text)}); break;
            case GlfwWindow::Key::Backspace: input.edits.push_back({TextEdit::Kind::Backspace, {}}); break;
            case GlfwWindow::Key::Enter: input.edits.push_back({TextEdit::Kind::Unfocus, {}}); break;
        }
    }
    return input;
}

}  // namespace

int RunDesktop(const Options& options, std::ostream& err) {
    if (!SettingsFileUsable(options.settingsPath, err)) return 2;  // before any window opens
    JsonLinesAnalytics analytics(StateHome() / "analytics.jsonl", err);
    Host host;  // outlives the try, so an exception's report holds the recording
    try {
        GlfwWindow window(WindowDesc{.width = options.width > 0 ? options.width : 450,
                                     .height = options.height > 0 ? options.height : 800});
        const auto font = [&](Platform::TextOut e) { return CheckFont(options.dataDir, e); };
        if (const int code = host.Init({.source = "desktop",
                                        .dataDir = options.dataDir,
                                        .seed = options.seed,
                                        .settingsFile = options.settingsPath,
                                        .levelOverride = options.level,
                                        .analytics = &analytics,
                                        .pointer = &window,
                                        .sound = true,
                                        .framebuffer = window.FramebufferSize(),
                                        .tapsFromPointer = true,
                                        .clock = Seconds,
                                        .record = true,
                                        .recordPath = options.recordPath,
                                        .check = font},
                                       err))
            return code;
        Engine& engine = host.engine();
        GameView view(options.dataDir);
        if (options.profile) view.ToggleProfile(engine);  // the overlay from the first frame; F3 hides it
        window.SetPixelsPerUnit(GameView::Fit(engine, window.FramebufferSize()));
        if (!host.EnterScene(options.scene, err)) return 1;

        stopAsked = 0;
        std::signal(SIGINT, AskToStop);
        std::signal(SIGTERM, AskToStop);
        while (!window.ShouldClose() && !stopAsked) {
            window.PollEvents();
            if (window.TakeFunctionKey(3)) view.ToggleProfile(engine);
            if (window.TakeFunctionKey(5)) {
                // A designer's edit, tried at once: a bad one is shown and the game goes on as it was.
                std::vector<std::string> errors;
                if (host.ReloadData(errors)) {
                    view.ClearNotice();
                } else {
                    for (const std::string& e : errors) err << e << "\n";
                    view.ShowNotice("F5: the data has errors; still playing the data read before", errors);
                }
            }
            const Vec2 framebuffer = window.FramebufferSize();
            // Minimised, nobody sees the game: no frames until it is back.
            host.SetVisible(!window.Iconified() && framebuffer.x >= 1 && framebuffer.y >= 1);
            host.SetFocused(window.Focused());  // the sound is muted while the player is elsewhere
            host.PumpSound();
            if (!host.Visible()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            window.SetPixelsPerUnit(GameView::Fit(engine, framebuffer));
            const auto now = Clock::now();
            host.Tick(Typed(window));
            view.Draw(engine, framebuffer);
            window.SwapBuffers();

            // Vsync paces most displays; a faster one, or none, still gets the target rate.
            const int rate = engine.time.targetFrameRate > 0 ? engine.time.targetFrameRate : 60;
            std::this_thread::sleep_until(
                now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate)));
        }
        return host.Shutdown(err);
    } catch (const std::exception& e) {
        err << "throng: " << e.what() << "\n";
        ReportException(e.what());
        return 1;
    }
}

}  // namespace App
