#include "Screenshot.h"

#include <exception>
#include <iostream>

#include <nlohmann/json.hpp>

#include "Files.h"
#include "GameView.h"
#include "HeadlessRunner.h"
#include "render/Png.h"
#include "window/GlfwWindow.h"

namespace App {

using namespace Platform;

int RunScreenshot(const Options& options, std::ostream& out, std::ostream& err) {
    const int width = options.width > 0 ? options.width : 1080;
    const int height = options.height > 0 ? options.height : 1920;
    const std::int64_t frames = options.frames.value_or(60);

    // A picture is the same on every machine: progress starts from nothing
    // rather than from the player's settings file.
    MemorySettingsStore settings;
    settings.SetInt("CurrentLevel", options.level.value_or(0));
    RecordingHaptics haptics;
    RecordingAnalytics analytics;
    RecordingLog log;
    EngineServices services{.settings = &settings, .haptics = &haptics, .analytics = &analytics, .log = &log};
    std::optional<ScriptedPointer> pointer;
    if (!options.drag.empty()) {
        pointer = ScriptedPointer::Parse(options.drag, nullptr);
        if (pointer) services.pointer = &*pointer;
    }
    Engine engine(services, options.seed);
    Content::GameData data;
    if (!LoadData(engine, options.dataDir, data, err)) return 2;
    if (!CheckFont(options.dataDir, err)) return 2;
    Content::RegisterScenes(engine, data);

    if (!GlfwWindow::DisplayAvailable()) {
        err << "throng: --screenshot needs a display; run it under xvfb-run -a\n";
        return 1;
    }
    try {
        // The window only carries the GL context; the picture is drawn off the screen at its own size.
        GlfwWindow window(WindowDesc{.width = 64, .height = 64, .visible = false, .samples = 0});
        GameView view(options.dataDir);
        view.Follow(engine);
        Gl::OffscreenTarget target(width, height);
        const Vec2 size(static_cast<float>(width), static_cast<float>(height));
        GameView::Fit(engine, size);
        if (!EnterScene(engine, options.scene)) {
            err << "throng: the menu shows no control bound to StartLevel; no game to show\n";
            return 1;
        }
        for (std::int64_t i = 0; i < frames; ++i) engine.Frame(1.0f / 60.0f);
        target.Bind();
        view.Draw(engine, size);
        Render::WritePng(options.screenshotPath, width, height, target.ReadPixels());

        const nlohmann::ordered_json line{{"file", options.screenshotPath},
                                          {"scene", options.scene},
                                          {"size", {width, height}},
                                          {"frames", frames},
                                          {"objects", engine.scene.ObjectCount()},
                                          {"drawCalls", view.LastStats().drawCalls},
                                          {"triangles", view.LastStats().triangles}};
        out << line.dump() << "\n" << std::flush;
        if (!options.reportPath.empty()) Files::WriteAtomic(options.reportPath, line.dump() + "\n");
    } catch (const std::exception& e) {
        err << "throng: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace App
