// What puts the engine's scene on a GL framebuffer: the bundled font, the
// frame builder and the renderer, and the fit of the interface to the size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/MatchPresenter.h"
#include "app/ProfileReport.h"
#include "platform/gl/GlRenderer.h"
#include "platform/render/DrawList.h"
#include "platform/render/Font.h"
#include "platform/render/FrameBuilder.h"
#include "platform/render/TextPanel.h"
#include "platform/scene/Engine.h"
#include "platform/TextOut.h"

namespace App {

// The font every label is set in, inside the data directory.
inline constexpr const char* kFontFile = "fonts/DejaVuSans-Bold.ttf";

class GameView {
public:
    // Needs a current GL ES 3.0 context. Throws std::runtime_error naming the
    // font file and the reason when it cannot be read. The font's common
    // glyphs are baked at once, or with bakeAhead false left to BakeAhead.
    // With checkShadersLater, a shader that fails throws at the first Draw or
    // Warm instead, and its compiling goes on while the caller does other work.
    explicit GameView(const std::string& dataDir, bool bakeAhead = true, bool checkShadersLater = false);
    ~GameView();
    GameView(const GameView&) = delete;
    GameView& operator=(const GameView&) = delete;

    // Sets the engine's screen for a framebuffer of this size; returns the
    // framebuffer pixels per screen pixel.
    static float Fit(Platform::Engine& engine, Platform::Vec2 framebuffer);
    // Part `part` of the scene as it stands (the sky, the 3D models, the flat
    // and blended things, the interface) drawn and cleared away (GlRenderer::Warm)
    // behind a loading screen of colour `leave`, a part a turn so no turn
    // takes long; true while parts are left. The engine is only looked at.
    bool Warm(const Platform::Engine& engine, int part, Platform::Color leave);
    // With checkShadersLater: whether the shaders' compilers are done, asked
    // without waiting where the context can be (GlRenderer::ProgramsCompiled).
    bool ShadersCompiled(bool canAsk) const { return renderer_->ProgramsCompiled(canAsk); }
    // Up to `glyphs` more of the font's common glyphs (Font::BakeAhead); true while some are left.
    bool BakeAhead(std::size_t glyphs) { return font_->BakeAhead(glyphs); }
    // Puts the glyphs of every text the scene shows now (its active labels
    // and text fields) first in BakeAhead's order, so the screen about to show can be drawn
    // before the rest are baked; ScreenGlyphsPending while they wait.
    void BakeScreenFirst(const Platform::Engine& engine);
    bool ScreenGlyphsPending() const { return font_->FirstPending(); }
    // Draws the scene into the framebuffer bound now, with the match's flashes,
    // pops and boost rings as of the engine's latest frame; right after a scene
    // load, before the new scene has started, the previous picture again.
    void Draw(Platform::Engine& engine, Platform::Vec2 framebuffer);
    // For a loop that runs frames without drawing them: the match is looked at
    // after every frame all the same (through the engine's render hook), so
    // the frame that is drawn shows what the frames before it started.
    void Follow(Platform::Engine& engine);
    // F3: the profile overlay in the top left corner over every picture Draw
    // makes from now on, or no longer; the engine's profiler runs while it shows.
    void ToggleProfile(Platform::Engine& engine) { profile_.Toggle(engine); }
    const ProfileOverlay& Profile() const { return profile_; }
    // Lines shown in a box at the top of every picture until cleared (a data
    // reload that found errors); a line too long for the screen is wrapped.
    void ShowNotice(std::string heading, std::vector<std::string> lines);
    void ClearNotice() { notice_.clear(); }
    const std::vector<Platform::Render::PanelRow>& Notice() const { return notice_; }

    const Platform::Render::DrawList& LastList() const { return list_; }
    const Platform::Gl::RenderStats& LastStats() const { return renderer_->LastFrame(); }

private:
    std::unique_ptr<Platform::Render::Font> font_;
    std::unique_ptr<Platform::Render::FrameBuilder> builder_;
    std::unique_ptr<Platform::Gl::GlRenderer> renderer_;
    Platform::Render::DrawList list_;
    MatchPresenter presenter_;
    ProfileOverlay profile_;
    std::vector<Platform::Render::PanelRow> notice_;
    std::size_t sceneQuads_ = 0;             // of list_.ui, the scene's own; the overlay's follow
    Platform::Engine* following_ = nullptr;  // whose render hook looks at the match for us
    bool built_ = false;                     // list_ holds a picture
};

// Whether the bundled font can be read, saying why not on `err`: bad data, to
// be told before any window opens.
bool CheckFont(const std::string& dataDir, Platform::TextOut err);

}  // namespace App
