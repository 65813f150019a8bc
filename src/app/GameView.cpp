#include "GameView.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "menu/MenuController.h"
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
    // The template the menu's start action would play for the stored level.
    const int last = static_cast<int>(data.levelsRandom.size()) - 1;
    const int index = std::clamp(Ecs::MenuController::LevelIndexOf(engine.settings().GetInt("CurrentLevel", 0)), 0, last);
    Content::StartLevel(engine, data.levelsRandom[static_cast<std::size_t>(index)]);
}

}  // namespace App
