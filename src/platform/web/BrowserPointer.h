// The browser's pointer: the first finger on the canvas drives the game's one
// pointer, exactly as the mouse does on the desktop, and the mouse does the
// same where there is no touch screen. Events arrive between frames in page
// (CSS) pixels from the canvas's top-left corner; Sample reports the engine's
// screen pixels (the canvas's own pixels over the interface's scale) with the
// origin bottom-left and y upwards, as the game expects.
//
// Use: the page's events (web/Browser.h: ListenForPointer) call the Touch and
// Mouse functions; the front end calls SetCanvasSize and SetPixelsPerUnit when
// the canvas changes and hands this to the engine as its pointer. Plain logic
// with no browser calls, so native tests drive it. Not here: taps
// (ui/Picking.h).
#pragma once

#include <optional>

#include "platform/PointerInput.h"

namespace Platform {

class BrowserPointer : public IPointerSource {
public:
    // The canvas's size on the page (CSS pixels) and of its drawing buffer
    // (pixels); they differ by the device pixel ratio. Events and samples in
    // between use the latest sizes.
    void SetCanvasSize(Vec2 cssSize, Vec2 pixelSize);
    // Canvas pixels per engine screen pixel (the fit of the interface to the canvas).
    void SetPixelsPerUnit(float pixelsPerUnit) { pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 1; }
    // A page point in engine screen pixels.
    Vec2 ToScreen(Vec2 css) const;

    // A finger that lands while another is down is ignored until it lifts,
    // and so are its moves; a finger that moves off the canvas or is cancelled
    // (a system gesture, an incoming call) ends the drag where it last was.
    void TouchStart(int id, Vec2 css);
    void TouchMove(int id, Vec2 css);
    void TouchEnd(int id, Vec2 css);
    void TouchCancel(int id);

    // The primary mouse button. Mouse events while a finger is down are the
    // browser's imitation of that touch and are ignored.
    void MouseDown(Vec2 css);
    void MouseMove(Vec2 css);
    void MouseUp(Vec2 css);
    void MouseLeave();

    PointerState Sample(double time) override;

private:
    bool Inside(Vec2 css) const;
    void Press(Vec2 css);
    void Release();

    Vec2 cssSize_{0, 0};
    Vec2 pixelSize_{0, 0};
    float pixelsPerUnit_ = 1;
    std::optional<int> finger_;  // the touch that drives the pointer
    bool mouseHeld_ = false;
    bool pressedSinceSample_ = false;  // a press the game has not seen yet
    PointerState state_;
};

}  // namespace Platform
