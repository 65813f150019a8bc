/*
 * Makes one picture per Draw: the presenter looks at the match, the frame builder fills the draw
 * list with the scene, the profile overlay and the notice add their panels behind it, and the
 * renderer draws the whole. The list is kept between calls, so an old picture can be shown again
 * with fresh panels. The engine's screen must already match the framebuffer, which Fit sees to,
 * because the panels are placed and wrapped by its size.
 */
#include "app/GameView.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "content/DataFile.h"
#include "platform/BuiltForSize.h"
#include "platform/ui/CanvasItems.h"

namespace App {

using namespace Platform;

THRONG_BUILT_FOR_SIZE_BEGIN

GameView::GameView(const std::string& dataDir, bool bakeAhead, bool checkShadersLater) {
    std::string error;
    font_ = Render::Font::Load((std::filesystem::path(dataDir) / kFontFile).string(), &error);
    if (!font_) throw std::runtime_error(error);
    if (bakeAhead)
        while (font_->BakeAhead(Render::Font::kAtlasSize)) {
        }
    // Both are handed a bare pointer to the font; font_ is declared before them, so it is
    // destroyed after them.
    builder_ = std::make_unique<Render::FrameBuilder>(font_.get());
    renderer_ = std::make_unique<Gl::GlRenderer>(font_.get(), checkShadersLater);
}

THRONG_BUILT_FOR_SIZE_END

float GameView::Fit(Engine& engine, Vec2 framebuffer) {
    const ScreenFit fit = FitScreen(framebuffer, engine.canvasReference);
    engine.screen = fit.screen;
    return fit.pixelsPerUnit;
}

void GameView::Draw(Engine& engine, Vec2 framebuffer) {
    // A scene loaded at the end of this frame is still empty sky: its level is
    // built by the Starts of the next frame. The last picture stands until then.
    if (!engine.SceneAwaitingStart() || !built_) {
        // Observed before the build, which takes the presenter's overlay.
        presenter_.Observe(engine);
        builder_->Build(engine, list_, &presenter_.Overlay(), engine.time.time);
        sceneQuads_ = list_.ui.size();
    }
    built_ = true;
    // A list that was not rebuilt still ends with the last call's panels. Cut back to the scene's
    // own quads, it does not pile up new ones on top: 200 of the scene and 40 of panels become 200
    // again.
    list_.ui.resize(sceneQuads_);
    profile_.Update(engine, renderer_->LastFrame());
    // Heights count upwards, so each panel lowers `top` for the next.
    float top = engine.screen.y - 24;
    if (profile_.Shown())
        top -= Render::AddTextPanel(*font_, profile_.Rows(), {.topLeft = Vec2(24, top)}, list_).y + 16;
    if (!notice_.empty()) {
        // Wrapped at spaces to the screen's width, by the font's typical advance.
        constexpr float kNoticePixels = 28;
        const float room = engine.screen.x - 48 - 2 * 16;
        // Counted in bytes: a screen 1080 wide leaves 1000, and 1000 / 15.68 gives 63.
        const auto fits = static_cast<std::size_t>(std::max(16.0f, room / (0.56f * kNoticePixels)));
        std::vector<Render::PanelRow> rows;
        for (const Render::PanelRow& row : notice_) {
            std::string rest = row.label;
            bool first = true;
            while (!rest.empty()) {
                std::size_t cut = rest.size();
                if (cut > fits) {
                    // The last space at or before `fits`: with 16, "seconds must be above zero"
                    // breaks at 15 into "seconds must be" and "above zero". With no space, or only
                    // a leading one, the cut is made at `fits`.
                    cut = rest.rfind(' ', fits);
                    if (cut == std::string::npos || cut == 0) cut = fits;
                    while (cut > 0 && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80)
                        --cut;  // whole characters
                }
                rows.push_back({.label = (first ? "" : "    ") + rest.substr(0, cut), .heading = row.heading});
                rest.erase(0, cut);
                if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
                first = false;
            }
        }
        Render::AddTextPanel(*font_, rows, {.topLeft = Vec2(24, top), .textPixels = kNoticePixels}, list_);
    }
    renderer_->Draw(list_, static_cast<int>(framebuffer.x), static_cast<int>(framebuffer.y));
}

THRONG_BUILT_FOR_SIZE_BEGIN

void GameView::BakeScreenFirst(const Engine& engine) {
    engine.scene.ForEachObject([&](ObjectRef ref, const SceneObject& o) {
        if ((!o.text() && !o.textField()) || o.isTemplate || !engine.scene.ActiveInHierarchy(ref)) return;
        if (o.text()) font_->BakeFirst(o.text()->text);
        if (o.textField()) font_->BakeFirst(o.textField()->text);
    });
}

// Built into a list of its own, so the picture Draw keeps is untouched. Each turn builds the scene
// anew and drops what belongs to other parts; part 3 is the last and returns false.
bool GameView::Warm(const Engine& engine, int part, Color leave) {
    Render::DrawList list;
    builder_->Build(engine.scene, engine.screen, list, nullptr, engine.time.time);
    // The sky comes with every part; the first has nothing else.
    if (part != 1) list.instances.clear(), list.batches.clear();
    if (part != 2) list.lines.clear(), list.shadows.clear(), list.particles.clear();
    if (part != 3) list.ui.clear();
    renderer_->Warm(list, leave);
    return part < 3;
}

// Replaces any earlier notice. An empty line gives no row when drawn.
void GameView::ShowNotice(std::string heading, std::vector<std::string> lines) {
    notice_.clear();
    notice_.push_back({.label = std::move(heading), .heading = true});
    for (std::string& line : lines) notice_.push_back({.label = std::move(line)});
}

// The hook holds `this`, so it must be gone before the view is; the followed engine has to outlive
// the view.
GameView::~GameView() {
    if (following_) following_->onRender = nullptr;
}

THRONG_BUILT_FOR_SIZE_END

void GameView::Follow(Engine& engine) {
    following_ = &engine;
    engine.onRender = [this, &engine] { presenter_.Observe(engine); };
}

THRONG_BUILT_FOR_SIZE_BEGIN

bool CheckFont(const std::string& dataDir, TextOut err) {
    std::string error;
    // Held to the rules of every data file: a regular file inside the data directory, of bounded size.
    if (!Content::ReadDataFile(dataDir, kFontFile, Content::kMaxFontFileBytes, error)) {
        err << "throng: " << (std::filesystem::path(dataDir) / kFontFile).string() << ": " << error << "\n";
        return false;
    }
    // The font loaded here is dropped again: the view loads its own.
    if (Render::Font::Load((std::filesystem::path(dataDir) / kFontFile).string(), &error)) return true;
    err << "throng: " << error << "\n";
    return false;
}

THRONG_BUILT_FOR_SIZE_END

}  // namespace App
