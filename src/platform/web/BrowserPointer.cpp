/*
 * Folds touch and mouse events into one PointerState that Sample hands over. Whichever of finger
 * and primary button presses first owns the pointer until Release, which clears both owners.
 * Positions are converted as events arrive, so a later resize does not move one already stored.
 */
#include "platform/web/BrowserPointer.h"

namespace Platform {

void BrowserPointer::SetCanvasSize(Vec2 cssSize, Vec2 pixelSize) {
    cssSize_ = cssSize;
    pixelSize_ = pixelSize;
}

Vec2 BrowserPointer::ToScreen(Vec2 css) const {
    // No size set yet; this also avoids dividing by zero.
    if (cssSize_.x <= 0 || cssSize_.y <= 0) return Vec2(0, 0);
    const Vec2 scale = pixelSize_ / cssSize_;
    // With 400 by 300 page pixels, an 800 by 600 buffer and 2 pixels per unit, (100, 50) becomes
    // (200, 500) and then (100, 250).
    return Vec2(css.x * scale.x, pixelSize_.y - css.y * scale.y) / pixelsPerUnit_;
}

bool BrowserPointer::Inside(Vec2 css) const {
    return css.x >= 0 && css.y >= 0 && css.x <= cssSize_.x && css.y <= cssSize_.y;
}

void BrowserPointer::Press(Vec2 css) {
    state_.held = true;
    state_.position = ToScreen(css);
    // Outlives Release, so a press and release between two samples still shows downThisFrame, with
    // held false.
    pressedSinceSample_ = true;
}

void BrowserPointer::Release() {
    state_.held = false;
    finger_.reset();
    mouseHeld_ = false;
}

void BrowserPointer::TouchStart(int id, Vec2 css) {
    if (finger_ || mouseHeld_) return;
    finger_ = id;
    Press(css);
}

void BrowserPointer::TouchMove(int id, Vec2 css) {
    if (finger_ != id) return;
    if (!Inside(css)) {
        Release();
        return;
    }
    state_.position = ToScreen(css);
}

void BrowserPointer::TouchEnd(int id, Vec2 css) {
    if (finger_ != id) return;
    if (Inside(css)) state_.position = ToScreen(css);
    Release();
}

void BrowserPointer::TouchCancel(int id) {
    if (finger_ == id) Release();
}

void BrowserPointer::MouseDown(Vec2 css) {
    if (finger_ || mouseHeld_) return;
    mouseHeld_ = true;
    Press(css);
}

void BrowserPointer::MouseMove(Vec2 css) {
    if (finger_) return;
    // Hovering moves the reported position too, as a desktop mouse does.
    if (Inside(css)) state_.position = ToScreen(css);
}

void BrowserPointer::MouseUp(Vec2 css) {
    if (!mouseHeld_) return;
    if (Inside(css)) state_.position = ToScreen(css);
    Release();
}

void BrowserPointer::MouseLeave() {
    if (mouseHeld_) Release();
}

PointerState BrowserPointer::Sample(double) {
    PointerState sampled = state_;
    sampled.downThisFrame = pressedSinceSample_;
    pressedSinceSample_ = false;
    return sampled;
}

}  // namespace Platform
