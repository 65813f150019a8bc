/*
 * Plays the match the options name without showing it, draws its last frame into an offscreen
 * buffer and writes that as a PNG. PictureMatch owns the engine and the play, and GameView follows
 * that engine so it can draw it at the end. The JSON line printed afterwards joins the match's own
 * facts with the cost of the draw. Unloadable input or a bad font returns 2, a missing display or
 * an exception 1.
 */
#include "app/Screenshot.h"

#include <exception>
#include <iostream>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "app/GameView.h"
#include "app/PictureMatch.h"
#include "platform/render/Png.h"
#include "platform/window/GlfwWindow.h"

namespace App {

using namespace Platform;

int RunScreenshot(const Options& options, std::ostream& out, std::ostream& err) {
    const int width = options.width > 0 ? options.width : 1080;
    const int height = options.height > 0 ? options.height : 1920;
    const Vec2 size(static_cast<float>(width), static_cast<float>(height));

    PictureMatch match(options, size);
    if (!match.Load(err)) return 2;
    if (!CheckFont(options.dataDir, err)) return 2;
    if (!GlfwWindow::DisplayAvailable()) {
        err << "throng: --screenshot needs a display; run it under xvfb-run -a\n";
        return 1;
    }
    try {
        // The window only carries the GL context; the picture is drawn off the screen at its own size.
        GlfwWindow window(WindowDesc{.width = 64, .height = 64, .visible = false, .samples = 0});
        GameView view(options.dataDir);
        view.Follow(match.engine());
        // Made after the window, whose GL context it needs, and so destroyed before it.
        Gl::OffscreenTarget target(width, height);
        if (const int code = match.Play(err)) return code;
        Engine& engine = match.engine();
        target.Bind();
        view.Draw(engine, size);
        Render::WritePng(options.screenshotPath, width, height, target.ReadPixels());

        nlohmann::ordered_json line{{"file", options.screenshotPath}, {"size", {width, height}}};
        const nlohmann::ordered_json facts = match.Facts();
        // Copied in after file and size, so a fact under either of those names would replace its
        // value.
        for (const auto& [key, value] : facts.items()) line[key] = value;
        line["objects"] = engine.scene.ObjectCount();
        line["drawCalls"] = view.LastStats().drawCalls;
        line["triangles"] = view.LastStats().triangles;
        out << line.dump() << "\n" << std::flush;
        if (!options.reportPath.empty()) Files::WriteAtomic(options.reportPath, line.dump() + "\n");
    } catch (const std::exception& e) {
        err << "throng: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace App
