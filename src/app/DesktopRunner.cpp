#include "app/DesktopRunner.h"

#include <chrono>
#include <csignal>
#include <exception>
#include <iostream>
#include <thread>

#include "app/CrashReport.h"
#include "app/GameView.h"
#include "app/HeadlessRunner.h"
#include "platform/Paths.h"
#include "app/Replay.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Picking.h"
#include "platform/window/GlfwWindow.h"

namespace App {

using namespace Platform;

namespace {

// Ctrl-C or a polite kill closes the window as its close button would, so a
// recording is still written.
volatile std::sig_atomic_t stopAsked = 0;
void AskToStop(int) { stopAsked = 1; }

void DeliverKeys(Engine& engine, GlfwWindow& window, MatchRecorder& recorder) {
    for (const GlfwWindow::Key& key : window.TakeKeys()) {
        TextFieldControl* field = FocusedTextField(engine);
        if (!field) continue;
        switch (key.kind) {
            case GlfwWindow::Key::Text: field->Type(key.text); recorder.Type(key.text); break;
            case GlfwWindow::Key::Backspace: field->Backspace(); recorder.Backspace(); break;
            case GlfwWindow::Key::Enter: field->Focus(false); recorder.Unfocus(); break;
        }
    }
}

// EnterScene, recorded: the menu's first frame and the tap on its control.
bool EnterRecordedScene(Engine& engine, const std::string& scene, MatchRecorder& recorder) {
    engine.LoadSceneNow(Content::kMenuScene);
    const std::string control(EntryControl(scene));
    if (control.empty()) return true;
    recorder.BeginFrame(1.0f / 60.0f, engine.screen);
    engine.Frame(1.0f / 60.0f);
    if (!TapControl(engine, control)) return false;
    recorder.Control(control);
    return true;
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

    MatchRecorder recorder;  // outlives the try, so an exception's report holds it
    try {
        GlfwWindow window(WindowDesc{.width = options.width > 0 ? options.width : 450,
                                     .height = options.height > 0 ? options.height : 800});
        EngineServices services{.settings = &settings, .haptics = &haptics, .analytics = &analytics, .log = &log,
                                .pointer = recorder.Pointer(&window)};
        Engine engine(services, options.seed);
        Content::GameData data;
        if (!LoadData(engine, options.dataDir, data, err)) return 2;
        if (!CheckFont(options.dataDir, err)) return 2;
        Content::RegisterScenes(engine, data);
        GameView view(options.dataDir);
        window.SetPixelsPerUnit(GameView::Fit(engine, window.FramebufferSize()));
        recorder.Begin({.source = "desktop",
                        .seed = options.seed,
                        .level = settings.GetInt("CurrentLevel", 0),
                        .levelOverride = options.level,
                        .settings = SettingsObject(stored),
                        .screen = engine.screen});
        SetCrashRecorder(&recorder);
        if (!EnterRecordedScene(engine, options.scene, recorder)) {
            err << "throng: the menu shows no control bound to " << EntryControl(options.scene) << "; no "
                << options.scene << " to show\n";
            return 1;
        }

        TapGesture taps;
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        stopAsked = 0;
        std::signal(SIGINT, AskToStop);
        std::signal(SIGTERM, AskToStop);
        while (!window.ShouldClose() && !stopAsked) {
            window.PollEvents();
            const Vec2 framebuffer = window.FramebufferSize();
            if (framebuffer.x < 1 || framebuffer.y < 1) {  // minimised: nothing to draw, nothing to wait for
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                last = Clock::now();
                continue;
            }
            window.SetPixelsPerUnit(GameView::Fit(engine, framebuffer));
            DeliverKeys(engine, window, recorder);

            const auto now = Clock::now();
            const float dt = std::chrono::duration<float>(now - last).count();
            recorder.BeginFrame(dt, engine.screen);
            engine.Frame(dt);
            last = now;
            Vec2 at;
            if (taps.Update(engine.pointer, &at)) {
                TapAt(engine, at);
                recorder.Tap(at);
            }

            view.Draw(engine, framebuffer);
            window.SwapBuffers();

            // Vsync paces most displays; a faster one, or none, still gets the target rate.
            const int rate = engine.time.targetFrameRate > 0 ? engine.time.targetFrameRate : 60;
            const auto due = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
            std::this_thread::sleep_until(due);
        }
        recorder.End(StateHash(engine));
        if (!SaveRecording(options, recorder, err)) return 1;
    } catch (const std::exception& e) {
        err << "throng: " << e.what() << "\n";
        ReportException(e.what());
        return 1;
    }
    return 0;
}

}  // namespace App
