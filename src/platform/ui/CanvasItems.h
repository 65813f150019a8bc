// The objects of the interface layers in the order they are drawn, which is
// also the order taps see them in reverse: layers by their order (then by
// creation), each layer depth-first, parent before children, siblings further
// away (a greater world z) before nearer ones and otherwise in child order.
//
// Under a canvas an object's world position is its place on the screen in
// the engine's screen pixels (origin bottom-left, y up); its world z is a
// depth, and an object with a negative one (a label of something behind the
// camera) is not shown.
//
// Use: FitScreen turns a framebuffer size into the engine's screen; the engine
// calls PlaceCanvases when the screen changes (Engine.h, step 1); the frame
// builder and picking walk CollectCanvasItems. Not here: drawing the items
// (render/FrameBuilder.h) or what a tap on one does (Controls.h, Picking.h).
#pragma once

#include <vector>

#include "platform/Handles.h"
#include "platform/Math.h"

namespace Platform {

class Scene;

inline constexpr Vec2 kReferenceScreen{1080, 1920};

struct CanvasItem {
    ObjectRef object;
    Vec2 position{0, 0};  // screen pixels
    Vec2 scale{1, 1};     // world scale in x and y: sizes of panels and text scale by it
    int layer = 0;        // index of its layer in drawing order
};

// A canvas that is active in the scene, with its world matrix.
struct CanvasRoot {
    ObjectRef object;
    Mat4 world{1.0f};
};

// Every active canvas that is not itself under a canvas.
void FindCanvasRoots(const Scene& scene, std::vector<CanvasRoot>& out);
// Active objects under those canvases, in drawing order; those behind the camera left out.
void CollectCanvasItems(const Scene& scene, std::vector<CanvasRoot> roots, std::vector<CanvasItem>& out);
void CollectCanvasItems(const Scene& scene, std::vector<CanvasItem>& out);

// The screen, in interface pixels, for a framebuffer: the reference screen
// fits inside it whole and the rest of the framebuffer extends it, so a
// layout made for the reference is never cut off. `pixelsPerUnit` maps it
// back to framebuffer pixels.
struct ScreenFit {
    Vec2 screen{1080, 1920};
    float pixelsPerUnit = 1;
};
ScreenFit FitScreen(Vec2 framebuffer, Vec2 reference = kReferenceScreen);

// Puts each canvas's reference rectangle in the middle of the screen, on top
// of where it was authored, and moves each anchored object under a canvas on
// with the screen's corner or edge it keeps to (Anchor). Calling it again for
// the same screen changes nothing.
void PlaceCanvases(Scene& scene, Vec2 screen, Vec2 reference = kReferenceScreen);

}  // namespace Platform
