#include "DesktopRunner.h"

#include <chrono>
#include <exception>
#include <iostream>
#include <thread>

#include "GameView.h"
#include "HeadlessRunner.h"
#include "Paths.h"
#include "ui/Controls.h"
#include "ui/Picking.h"
#include "window/GlfwWindow.h"

namespace App {

using namespace Platform;

namespace {

void DeliverKeys(Engine& engine, GlfwWindow& window) {
    for (const GlfwWindow::Key& key : window.TakeKeys()) {
        TextFieldControl* field = FocusedTextField(engine);
        if (!field) continue;
        switch (key.kind) {
            case GlfwWindow::Key::Text: field->Type(key.text); break;
            case GlfwWindow::Key::Backspace: field->Backspace(); break;
            case GlfwWindow::Key::Enter: field->Focus(false); break;
        }
    }
}

}  // namespace

int RunDesktop(const Options& options, std::ostream& err) {
    const std::filesystem::path settingsPath = ResolveSettingsPath(options.settingsPath);
    if (const std::string refusal = JsonSettingsStore::RefusePath(settingsPath); !refusal.empty()) {
        err << "throng: " << refusal << "\n";
        return 2;
    }
    JsonSettingsStore stored(settingsPath, err);
    // --level picks what to play without rewriting the player's progress.
    SettingsOverlay settings(stored);
    if (options.level) settings.OverrideInt("CurrentLevel", *options.level);
    RecordingHaptics haptics;  // a desktop has nothing to vibrate
    JsonLinesAnalytics analytics(StateHome() / "analytics.jsonl", err);
    StderrLog log;

    try {
        GlfwWindow window(WindowDesc{.width = options.width > 0 ? options.width : 450,
                                     .height = options.height > 0 ? options.height : 800});
        EngineServices services{.settings = &settings, .haptics = &haptics, .analytics = &analytics, .log = &log,
                                .pointer = &window};
        Engine engine(services, options.seed);
        Content::GameData data;
        if (!LoadData(engine, options.dataDir, data, err)) return 2;
        if (!CheckFont(options.dataDir, err)) return 2;
        Content::RegisterScenes(engine, data);
        GameView view(options.dataDir);
        window.SetPixelsPerUnit(GameView::Fit(engine, window.FramebufferSize()));
        if (!EnterScene(engine, options.scene)) {
            err << "throng: the menu shows no control bound to " << EntryControl(options.scene) << "; no "
                << options.scene << " to show\n";
            return 1;
        }

        TapGesture taps;
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        while (!window.ShouldClose()) {
            window.PollEvents();
            const Vec2 framebuffer = window.FramebufferSize();
            if (framebuffer.x < 1 || framebuffer.y < 1) {  // minimised: nothing to draw, nothing to wait for
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                last = Clock::now();
                continue;
            }
            window.SetPixelsPerUnit(GameView::Fit(engine, framebuffer));
            DeliverKeys(engine, window);

            const auto now = Clock::now();
            engine.Frame(std::chrono::duration<float>(now - last).count());
            last = now;
            Vec2 at;
            if (taps.Update(engine.pointer, &at)) TapAt(engine, at);

            view.Draw(engine, framebuffer);
            window.SwapBuffers();

            // Vsync paces most displays; a faster one, or none, still gets the target rate.
            const int rate = engine.time.targetFrameRate > 0 ? engine.time.targetFrameRate : 60;
            const auto due = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
            std::this_thread::sleep_until(due);
        }
    } catch (const std::exception& e) {
        err << "throng: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace App
