// Draws a DrawList with OpenGL ES 3.0: one instanced call per mesh batch and
// one call each for ribbons, shadows, particles and the interface.
// Needs a current GL ES 3.0 (or WebGL 2) context for its whole life.
//
// Use: with a current context, make one GlRenderer with the font, then each
// frame build a DrawList (render/FrameBuilder.h) and Draw it at the
// framebuffer's size; LastFrame counts its draw calls and triangles.
// OffscreenTarget, bound before Draw, takes a picture instead. Not here: the
// window and its context (window/GlfwWindow.h, the page) or what the scene
// looks like.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/Font.h"

namespace Platform::Gl {

struct RenderStats {
    int drawCalls = 0;
    std::size_t triangles = 0;
};

class GlRenderer {
public:
    // Throws std::runtime_error with the compiler's log when a shader fails.
    // With `checkLater`, the shaders are handed to the driver and not asked
    // about until CheckPrograms or the first Draw: each question waits for its
    // compiler, which a page can let work while it does something else.
    explicit GlRenderer(Render::Font* font, bool checkLater = false);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Waits for the shaders' compilers (once); throws as the constructor does.
    void CheckPrograms();
    // Whether the compilers are done, asked without waiting where the context
    // can be (`canAsk`: KHR_parallel_shader_compile is on); true where it
    // cannot, or once CheckPrograms has run, so CheckPrograms would wait no more.
    bool ProgramsCompiled(bool canAsk) const;
    // Draws into the framebuffer bound now, `width` by `height` pixels.
    void Draw(const Render::DrawList& list, int width, int height);
    // What the last Draw submitted.
    const RenderStats& LastFrame() const { return stats_; }
    // Draws `list` into a corner of the framebuffer bound now, then clears
    // all of it to `leave`: what a driver does at the first use of each
    // program and state with this framebuffer (compiling them, which a
    // software one takes hundreds of milliseconds over) is done then, behind
    // a loading screen, rather than in the first frame shown.
    void Warm(const Render::DrawList& list, Color leave);

private:
    struct Programs;
    void UploadShapes();
    void UploadAtlas();

    Render::Font* font_;
    std::unique_ptr<Programs> p_;
    std::vector<std::uint32_t> shapeFirstIndex_, shapeIndexCount_;
    std::uint32_t shapesGeneration_ = 0;  // the shape library's when they were uploaded
    std::uint32_t atlasVersion_ = ~0u;
    bool failed_ = false;  // a shader failed: nothing can be drawn
    RenderStats stats_;
};

// A framebuffer off the screen, multisampled, for pictures of a given size.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height, int samples = 4);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    void Bind();
    // RGBA, top row first, as image files store them.
    std::vector<std::uint8_t> ReadPixels();
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_, height_;
    unsigned drawFbo_ = 0, resolveFbo_ = 0, color_ = 0, depth_ = 0, resolveColor_ = 0;
};

}  // namespace Platform::Gl
