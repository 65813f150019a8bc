// What a tap lands on. The interface comes first: the topmost tappable panel
// under the pixel. Otherwise the scene: the nearest object whose bounds the
// ray from the main camera through the pixel meets, where bounds are enabled
// colliders (a trigger sphere makes a good tap target for a small model) and
// drawn shapes.
//
// Use: a front end feeds each frame's pointer state to a TapGesture; when it
// reports a tap, it calls TapAt with the position, which picks and delivers.
// PickAt alone only answers what is there. Not here: what a tapped object does
// (its behaviours' OnTap, Controls.h) or reading the pointer (PointerInput.h).
#pragma once

#include "platform/Handles.h"
#include "platform/Math.h"
#include "platform/PointerInput.h"

namespace Platform {

class Engine;
class Scene;

ObjectRef PickAt(const Scene& scene, Vec2 screen, Vec2 pixel);

// Delivers a tap at a pixel through DeliverTap (so fields lose focus) to what
// PickAt finds. A scene object's ancestors get the tap after it, nearest first,
// so a model built of parts answers as one. Returns the object hit, or none.
ObjectRef TapAt(Engine& engine, Vec2 pixel);

// A press and release that stay within `slop` screen pixels of each other is
// a tap, at the release; anything longer is a drag and no tap.
class TapGesture {
public:
    explicit TapGesture(float slop = 24) : slop_(slop) {}
    // Fed once per frame with the pointer as the engine sampled it; true when a
    // tap ended in this sample, with its pixel in *at.
    bool Update(const PointerState& pointer, Vec2* at);

private:
    float slop_;
    bool pressed_ = false;
    bool dragged_ = false;
    Vec2 start_{0, 0};
};

}  // namespace Platform
