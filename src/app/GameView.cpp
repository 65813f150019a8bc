#include "app/GameView.h"

#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "content/DataFile.h"
#include "platform/ui/CanvasItems.h"

namespace App {

using namespace Platform;

GameView::GameView(const std::string& dataDir) {
    std::string error;
    font_ = Render::Font::Load((std::filesystem::path(dataDir) / kFontFile).string(), &error);
    if (!font_) throw std::runtime_error(error);
    builder_ = std::make_unique<Render::FrameBuilder>(font_.get());
    renderer_ = std::make_unique<Gl::GlRenderer>(font_.get());
}

float GameView::Fit(Engine& engine, Vec2 framebuffer) {
    const ScreenFit fit = FitScreen(framebuffer, engine.canvasReference);
    engine.screen = fit.screen;
    return fit.pixelsPerUnit;
}

void GameView::Draw(Engine& engine, Vec2 framebuffer) {
    // A scene loaded at the end of this frame is still empty sky: its level is
    // built by the Starts of the next frame. The last picture stands until then.
    if (!engine.SceneAwaitingStart() || !built_) {
        presenter_.Observe(engine);
        builder_->Build(engine.scene, engine.screen, list_, &presenter_.Overlay(), engine.time.time);
        sceneQuads_ = list_.ui.size();
    }
    built_ = true;
    list_.ui.resize(sceneQuads_);
    profile_.Update(engine, renderer_->LastFrame());
    if (profile_.Shown())
        Render::AddTextPanel(*font_, profile_.Rows(), {.topLeft = Vec2(24, engine.screen.y - 24)}, list_);
    renderer_->Draw(list_, static_cast<int>(framebuffer.x), static_cast<int>(framebuffer.y));
}

GameView::~GameView() {
    if (following_) following_->onRender = nullptr;
}

void GameView::Follow(Engine& engine) {
    following_ = &engine;
    engine.onRender = [this, &engine] { presenter_.Observe(engine); };
}

bool CheckFont(const std::string& dataDir, std::ostream& err) {
    std::string error;
    // Held to the rules of every data file: a regular file inside the data directory, of bounded size.
    if (!Content::ReadDataFile(dataDir, kFontFile, Content::kMaxFontFileBytes, error)) {
        err << "throng: " << (std::filesystem::path(dataDir) / kFontFile).string() << ": " << error << "\n";
        return false;
    }
    if (Render::Font::Load((std::filesystem::path(dataDir) / kFontFile).string(), &error)) return true;
    err << "throng: " << error << "\n";
    return false;
}

}  // namespace App
