/*
 * Opens a GLFW window with an OpenGL ES 3.0 context and turns GLFW's callbacks into state that the
 * game collects once a frame. PollEvents lets the callbacks run; they find their window through
 * GLFW's user pointer and record button, text, keys and focus in its fields. Sample, TakeKeys and
 * TakeFunctionKey then hand that state over and clear what must be seen once. The constructor
 * starts GLFW and the destructor ends it for the whole process, so two windows must not be alive
 * together.
 */
#include "platform/window/GlfwWindow.h"

#define GLFW_INCLUDE_ES3
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/Utf8.h"

namespace Platform {

namespace {

// GLFW's return values say that a call failed but not why; the reason comes through OnError and
// waits here for the constructor's exception.
std::string lastError;

void OnError(int, const char* description) { lastError = description ? description : "unknown error"; }

GlfwWindow& Owner(GLFWwindow* w) { return *static_cast<GlfwWindow*>(glfwGetWindowUserPointer(w)); }

}  // namespace

// A variable that is set but empty counts as no display.
bool GlfwWindow::DisplayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

GlfwWindow::GlfwWindow(const WindowDesc& desc) {
    // Goes before glfwInit, which GLFW allows, so that a failed start already has its reason in
    // lastError.
    glfwSetErrorCallback(OnError);
    if (!glfwInit()) throw std::runtime_error("window: no display to open a window on (" + lastError + ")");
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, desc.visible ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_SAMPLES, desc.samples);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    window_ = glfwCreateWindow(desc.width, desc.height, desc.title.c_str(), nullptr, nullptr);
    if (!window_) {
        // Copied first, since glfwTerminate could report an error over it. A constructor that
        // throws gets no destructor call, so GLFW has to be ended here.
        const std::string why = lastError;
        glfwTerminate();
        throw std::runtime_error("window: cannot open a window with an OpenGL ES 3.0 context (" + why + ")");
    }
    glfwMakeContextCurrent(window_);
    glfwSwapInterval(1);
    glfwSetWindowUserPointer(window_, this);
    glfwSetMouseButtonCallback(window_, OnButton);
    glfwSetCharCallback(window_, OnChar);
    glfwSetKeyCallback(window_, OnKey);
    glfwSetWindowFocusCallback(window_, OnFocus);
    // The focus callback tells of changes alone, so the starting state is asked for.
    focused_ = glfwGetWindowAttrib(window_, GLFW_FOCUSED) == GLFW_TRUE;
}

GlfwWindow::~GlfwWindow() {
    if (window_) glfwDestroyWindow(window_);
    glfwTerminate();
}

bool GlfwWindow::ShouldClose() const { return glfwWindowShouldClose(window_); }

void GlfwWindow::PollEvents() { glfwPollEvents(); }

void GlfwWindow::SwapBuffers() { glfwSwapBuffers(window_); }

bool GlfwWindow::Iconified() const { return glfwGetWindowAttrib(window_, GLFW_ICONIFIED) == GLFW_TRUE; }

Vec2 GlfwWindow::FramebufferSize() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return Vec2(static_cast<float>(w), static_cast<float>(h));
}

PointerState GlfwWindow::Sample(double) {
    PointerState s;
    // A click pressed and released between two samples still shows up: downThisFrame is true while
    // held is already false.
    s.downThisFrame = pressedSinceSample_;
    s.held = held_;
    pressedSinceSample_ = false;
    double x = 0, y = 0;
    glfwGetCursorPos(window_, &x, &y);
    // The cursor comes in window units from the top; the game wants framebuffer
    // pixels from the bottom, in the engine's screen units.
    int ww = 1, wh = 1;
    glfwGetWindowSize(window_, &ww, &wh);
    const Vec2 fb = FramebufferSize();
    const float sx = ww > 0 ? fb.x / static_cast<float>(ww) : 1;
    const float sy = wh > 0 ? fb.y / static_cast<float>(wh) : 1;
    // With a 450x800 window, a 900x1600 framebuffer and 2 pixels a unit, the cursor at (100, 200)
    // scales to (200, 400), flips to (200, 1200) and is reported as (100, 600).
    s.position = Vec2(static_cast<float>(x) * sx, fb.y - static_cast<float>(y) * sy) / pixelsPerUnit_;
    return s;
}

std::vector<GlfwWindow::Key> GlfwWindow::TakeKeys() {
    std::vector<Key> out;
    out.swap(keys_);
    return out;
}

bool GlfwWindow::TakeFunctionKey(int number) {
    // Keeps the shift below in range; F5, for one, is bit 4.
    if (number < 1 || number > 12) return false;
    const unsigned bit = 1u << (number - 1);
    const bool pressed = functionKeys_ & bit;
    functionKeys_ &= ~bit;
    return pressed;
}

void GlfwWindow::OnButton(GLFWwindow* w, int button, int action, int) {
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    GlfwWindow& self = Owner(w);
    if (action == GLFW_PRESS) {
        self.held_ = true;
        self.pressedSinceSample_ = true;
    } else if (action == GLFW_RELEASE) {
        self.held_ = false;
    }
}

void GlfwWindow::OnChar(GLFWwindow* w, unsigned codePoint) {
    Owner(w).keys_.push_back({Key::Text, Utf8::Encode(static_cast<char32_t>(codePoint))});
}

void GlfwWindow::OnFocus(GLFWwindow* w, int focused) { Owner(w).focused_ = focused == GLFW_TRUE; }

void GlfwWindow::OnKey(GLFWwindow* w, int key, int, int action, int) {
    if (action == GLFW_PRESS && key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12)
        Owner(w).functionKeys_ |= 1u << (key - GLFW_KEY_F1);
    // Holding Backspace goes on deleting through GLFW_REPEAT, whereas a held function key counts
    // once, at its press.
    if (action != GLFW_PRESS && action != GLFW_REPEAT) return;
    if (key == GLFW_KEY_BACKSPACE) Owner(w).keys_.push_back({Key::Backspace, {}});
    if (key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER || key == GLFW_KEY_ESCAPE)
        Owner(w).keys_.push_back({Key::Enter, {}});
}

}  // namespace Platform
