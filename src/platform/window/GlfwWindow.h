// A desktop window with an OpenGL ES 3.0 context, and the mouse and keyboard
// as the game's input: the left button is the primary pointer, typed text and
// Backspace go to the focused text field.
//
// Use: check DisplayAvailable, make one window (its context is then current),
// and each frame PollEvents, sample or TakeKeys, draw at FramebufferSize and
// SwapBuffers, until ShouldClose. Hand it to the engine as its pointer source.
// Not here: the main loop and its clock (the desktop front end) or drawing
// (gl/GlRenderer.h).
#pragma once

#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/PointerInput.h"

struct GLFWwindow;

namespace Platform {

struct WindowDesc {
    int width = 450;  // in the desktop's units; a high-density monitor scales them
    int height = 800;
    std::string title = "Throng";
    bool visible = true;  // a hidden window only holds the context for off-screen pictures
    int samples = 4;      // multisampling of the window's own framebuffer
};

class GlfwWindow : public IPointerSource {
public:
    // Throws std::runtime_error saying why when there is no display or no
    // GL ES 3.0 context to be had.
    explicit GlfwWindow(const WindowDesc& desc);
    ~GlfwWindow() override;
    GlfwWindow(const GlfwWindow&) = delete;
    GlfwWindow& operator=(const GlfwWindow&) = delete;

    // True when the environment names a display to open a window on.
    static bool DisplayAvailable();

    bool ShouldClose() const;
    void PollEvents();
    void SwapBuffers();
    // In pixels of the framebuffer, which on a high-density display exceeds the window's size.
    Vec2 FramebufferSize() const;
    // Minimised to the task bar or dock: nobody sees it.
    bool Iconified() const;
    // Has the keyboard focus: the player is at it (as of the last PollEvents).
    bool Focused() const { return focused_; }

    // Pointer positions are reported in framebuffer pixels divided by this,
    // the engine's screen pixels.
    void SetPixelsPerUnit(float pixelsPerUnit) { pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 1; }
    PointerState Sample(double time) override;

    struct Key {
        enum Kind { Text, Backspace, Enter };
        Kind kind = Text;
        std::string text;  // UTF-8, for Text
    };
    // The keys typed since the last call, in order.
    std::vector<Key> TakeKeys();
    // Whether function key F`number` (1 to 12) was pressed since the last call for it.
    bool TakeFunctionKey(int number);

private:
    static void OnButton(GLFWwindow* w, int button, int action, int mods);
    static void OnChar(GLFWwindow* w, unsigned codePoint);
    static void OnKey(GLFWwindow* w, int key, int scancode, int action, int mods);
    static void OnFocus(GLFWwindow* w, int focused);

    GLFWwindow* window_ = nullptr;
    float pixelsPerUnit_ = 1;
    bool pressedSinceSample_ = false;
    bool held_ = false;
    bool focused_ = true;
    std::vector<Key> keys_;
    unsigned functionKeys_ = 0;  // bit n - 1: F`n` pressed and not yet taken
};

}  // namespace Platform
