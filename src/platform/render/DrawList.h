// One frame as the GPU will draw it, built from the scene without touching
// the GPU: the backend uploads these arrays and issues one draw call for the
// sky (with a camera), one per mesh batch and one for each other non-empty
// list, so the number of calls depends on which shapes are in view, never on
// how many of them.
//
// Use: FrameBuilder fills one each frame and GlRenderer draws it; tests and
// benchmarks read it to count what a frame costs (DrawCalls, Triangles) without
// a GPU. Clear keeps the arrays' memory for the next frame. Not here: how the
// scene becomes this list (FrameBuilder.h) or the GPU calls (gl/GlRenderer.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/render/Effects.h"
#include "platform/render/Shapes.h"

namespace Platform::Render {

struct MeshInstance {
    Mat4 model{1.0f};
    Color color{1, 1, 1, 1};  // the wearer's colour
    float flash = 0;          // 0..1: the whole shape lit towards white
};

// Which way a batch's instances wind: a mirroring placement turns the
// triangles inside out, so its faces are culled the other way round. A batch
// with both kinds is drawn in one call that culls each instance by its own.
enum class Winding : std::uint8_t { Plain, Mirrored, Mixed };

// Every instance of one shape drawn this frame.
struct MeshBatch {
    ShapeId shape = kNoShape;
    Winding winding = Winding::Plain;
    std::uint32_t first = 0;  // into DrawList::instances
    std::uint32_t count = 0;
};

struct LineVertex {
    Vec3 position{0, 0, 0};
    Color color;
};

// A rectangle of the interface, in the engine's screen pixels (y up).
struct UiQuad {
    static constexpr float kBox = 0, kGlyph = 1;
    Vec2 min{0, 0}, max{0, 0};
    Vec2 uv0{0, 0}, uv1{0, 0};  // glyphs: the atlas rectangle
    Color color{1, 1, 1, 1};    // straight alpha
    float kind = kBox;
    float radius = 0;    // boxes: corner radius in pixels
    float outline = 0;   // glyphs: outline width, in distance-field units; 0 for none
    float rimShade = 0;  // glyphs: the outline's grey, 0 black to 1 white
};
static_assert(sizeof(UiQuad) == 64, "the quad layout is shared with the shaders");

struct DrawList {
    Vec2 screen{1080, 1920};
    Color clear{0.56f, 0.76f, 0.92f, 1};    // the sky overhead; without a camera, all of the picture
    Color horizon{0.80f, 0.87f, 0.88f, 1};  // the haze at the horizon, which far land fades into

    bool hasCamera = false;
    Mat4 view{1.0f}, projection{1.0f};
    Vec3 eye{0, 0, 0}, right{1, 0, 0}, up{0, 1, 0};  // camera position and screen axes in the world

    std::vector<MeshInstance> instances;  // batch by batch
    std::vector<MeshBatch> batches;       // one per shape, in the order the shapes were added
    std::vector<LineVertex> lines;        // triangles, blended
    std::vector<Sprite> shadows;          // flat on the ground
    std::vector<Sprite> particles;        // facing the camera
    std::vector<UiQuad> ui;               // in drawing order: world labels, then each canvas

    void Clear();
    int DrawCalls() const;
    // Triangles submitted; and of those, the ones of instances, sprites and
    // ribbons that reach into the camera's view (all of them without a camera)
    // and of interface quads that reach onto the screen.
    std::size_t Triangles() const;
    std::size_t TrianglesInView() const;
};

}  // namespace Platform::Render
