#include "GameView.h"

#include <filesystem>
#include <stdexcept>

#include "ui/CanvasItems.h"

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
    builder_->Build(engine.scene, engine.screen, engine.time.time, list_);
    renderer_->Draw(list_, static_cast<int>(framebuffer.x), static_cast<int>(framebuffer.y));
}

void EnterScene(Engine& engine, const Content::GameData& data, const std::string& scene) {
    engine.LoadSceneNow(Content::kMenuScene);
    if (scene != "game" || data.levelsRandom.empty()) return;
    const int level = engine.settings().GetInt("CurrentLevel", 0);
    Content::StartLevel(engine, data.levelsRandom[Content::LevelListIndex(level, data.levelsRandom.size())]);
}

}  // namespace App
