/*
 * Bridges the game's C++ and the page's JavaScript. The wrappers in Platform::Browser pass C
 * strings to the throng_ functions, which read them from the module's memory; text coming back is
 * allocated with _malloc, with null standing for no text. Typing is polled: listeners on the
 * page's input leave their news in Module.typing until the game takes it. Pointer events are
 * pushed instead, from callbacks on the canvas straight into the BrowserPointer given to
 * ListenForPointer. Those callbacks stay with the element they were set on, so ReplaceCanvas has
 * to come before ListenForPointer.
 */
#include "platform/web/Browser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <emscripten.h>
#include <emscripten/html5.h>

namespace {

// Strings handed from JavaScript are malloc'ed copies; this takes ownership.
std::string Take(char* text) {
    // Null becomes "", so a caller to whom null means something else must test for it before
    // calling this.
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

}  // namespace

// The bodies below are JavaScript, which the C++ formatter would break (=== to == =).
// clang-format off
// Each binding catches what the page may throw: storage and vibration are
// refused in ways a game cannot prevent (private windows, permissions).
EM_JS(void, throng_console_write, (int level, const char* text), {
    var line = UTF8ToString(text);
    if (level == 0) console.log(line);
    else if (level == 1) console.info(line);
    else if (level == 2) console.warn(line);
    else console.error(line);
});

// Returns 1 with the text in *value, 0 when the key is absent, or -1 with the exception's text in
// *error. The out-parameter that does not apply is left untouched, so the caller sets both to null
// first.
EM_JS(int, throng_storage_get, (const char* key, char** value, char** error), {
    function copy(s) {
        // lengthBytesUTF8 leaves out the terminating zero, hence the extra byte: "é" takes two
        // bytes and needs three.
        var n = lengthBytesUTF8(s) + 1;
        var p = _malloc(n);
        stringToUTF8(s, p, n);
        return p;
    }
    try {
        var v = window.localStorage.getItem(UTF8ToString(key));
        if (v === null) return 0;
        // HEAP32 is indexed in 32-bit words, so the byte address is divided by four: address 1024
        // is element 256.
        HEAP32[value >> 2] = copy(v);
        return 1;
    } catch (e) {
        HEAP32[error >> 2] = copy(String(e));
        return -1;
    }
});

// Null means the value was stored; otherwise the result is the exception's text, which the caller
// must free.
EM_JS(char*, throng_storage_set, (const char* key, const char* value), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 0;
    } catch (e) {
        var s = String(e);
        var n = lengthBytesUTF8(s) + 1;
        var p = _malloc(n);
        stringToUTF8(s, p, n);
        return p;
    }
});

EM_JS(void, throng_storage_remove, (const char* key), {
    try {
        window.localStorage.removeItem(UTF8ToString(key));
    } catch (e) {
    }
});

// The numbers are milliseconds, alternately buzzing and pausing: 15, 60, 30 buzzes for 15, rests
// for 60 and buzzes for 30. They are copied into a plain array, read as 32-bit ints from the
// module's memory.
EM_JS(void, throng_vibrate, (const int* pattern, int count), {
    if (typeof navigator === 'undefined' || !navigator.vibrate) return;
    var rhythm = [];
    for (var i = 0; i < count; ++i) rhythm.push(HEAP32[(pattern >> 2) + i]);
    try {
        navigator.vibrate(rhythm);
    } catch (e) {
    }
});

EM_JS(char*, throng_query_parameter, (const char* name), {
    var v = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    if (v === null) return 0;
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});

// AL is emscripten's OpenAL, whose current context holds the page's Web Audio context.
EM_JS(char*, throng_audio_state, (), {
    var c = typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.audioCtx : null;
    var v = c ? String(c.state) : 'none';
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});

// resume() answers with a promise, so a refusal arrives later, where a try block would not see it;
// the empty catch handler keeps it from surfacing as an unhandled rejection.
EM_JS(void, throng_audio_resume, (), {
    var c = typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.audioCtx : null;
    if (c && c.state === 'suspended') c.resume().catch(function() {});
});

// RENDERER is read first: Firefox names the renderer there and warns when the
// debug extension is asked for; Chromium and Safari answer "WebKit WebGL"
// there and give the name through the extension.
EM_JS(char*, throng_first_webgl_context, (const char* selector), {
    var name = "";
    try {
        var canvas = document.querySelector(UTF8ToString(selector));
        // Attributes count only in the call that creates the context; later calls for the same
        // type return the existing one.
        var gl = canvas && canvas.getContext('webgl2', {antialias: false, alpha: false, depth: true, stencil: false});
        if (!gl) return 0;
        name = String(gl.getParameter(gl.RENDERER) || "");
        if (name === "" || name === 'WebKit WebGL') {
            var info = gl.getExtension('WEBGL_debug_renderer_info');
            // Keeps the name already read when the extension has nothing better to give.
            if (info) name = String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL) || name);
        }
    } catch (e) {
    }
    var n = lengthBytesUTF8(name) + 1;
    var p = _malloc(n);
    stringToUTF8(name, p, n);
    return p;
});

// The copy takes the canvas's attributes (its id, its focus order) and its
// place; the page's own listeners listen on the document.
EM_JS(void, throng_replace_canvas, (const char* selector), {
    var canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas) return;
    try {
        // Returns the context the canvas already has, if it is a WebGL 2 one. Losing it explicitly
        // frees its graphics resources now instead of whenever the old canvas is garbage
        // collected.
        var gl = canvas.getContext('webgl2');
        var lose = gl && gl.getExtension('WEBGL_lose_context');
        if (lose) lose.loseContext();
    } catch (e) {
    }
    var fresh = canvas.cloneNode(false);
    canvas.parentNode.replaceChild(fresh, canvas);
    if (Module.canvas === canvas) Module.canvas = fresh;
});

EM_JS(void, throng_performance_mark, (const char* name), {
    if (typeof performance !== 'undefined' && performance.mark) performance.mark(UTF8ToString(name));
});

EM_JS(void, throng_show_status, (const char* text), {
    if (Module.showStatus) Module.showStatus(UTF8ToString(text));
});

// Module.typing holds what the page's input saw since the last look.
EM_JS(void, throng_typing_begin, (const char* text), {
    var input = document.getElementById('typing');
    if (!input) return;
    Module.typing = Module.typing || {changed: null, ended: false};
    if (!input.dataset.bound) {
        // Marks the element so that later calls do not add the listeners again.
        input.dataset.bound = '1';
        input.addEventListener('input', function() { Module.typing.changed = input.value; });
        // Enter only takes the focus away; the blur listener below then reports the end, so both
        // ways of finishing share one path.
        input.addEventListener('keydown', function(e) {
            if (e.key === 'Enter') { e.preventDefault(); input.blur(); }
        });
        // Counts only while a field is being edited, so the blur made by throng_typing_end is not
        // reported as the player's doing.
        input.addEventListener('blur', function() { if (Module.typing.active) Module.typing.ended = true; });
    }
    Module.typing.active = true;
    input.value = UTF8ToString(text);
    if (document.activeElement !== input) input.focus({preventScroll: true});
});

// The blur listener runs inside input.blur(), so active must be false before that call; otherwise
// ended would be set again just after being cleared.
EM_JS(void, throng_typing_end, (), {
    var input = document.getElementById('typing');
    if (!input || !Module.typing) return;
    Module.typing.active = false;
    Module.typing.changed = null;
    Module.typing.ended = false;
    input.blur();
});

// Null means no change since the last call. A field the player emptied is a change to "", which
// comes back as an allocated empty string, so TakeTyped returns "" for it and not nullopt.
EM_JS(char*, throng_typing_take, (), {
    if (!Module.typing || Module.typing.changed === null) return 0;
    var v = Module.typing.changed;
    Module.typing.changed = null;
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});

// Reading clears the flag, so one ending is reported once.
EM_JS(int, throng_typing_ended, (), {
    if (!Module.typing || !Module.typing.ended) return 0;
    Module.typing.ended = false;
    return 1;
});
// clang-format on

namespace Platform::Browser {

void BeginTyping(const std::string& text) { throng_typing_begin(text.c_str()); }
void EndTyping() { throng_typing_end(); }

std::optional<std::string> TakeTyped() {
    char* text = throng_typing_take();
    if (!text) return std::nullopt;
    return Take(text);
}

bool TakeTypingEnded() { return throng_typing_ended() != 0; }

// The cast relies on the order of ConsoleLevel: Log, Info, Warn and Error must stay 0 to 3, the
// numbers throng_console_write compares with.
void ConsoleWrite(ConsoleLevel level, const std::string& text) {
    throng_console_write(static_cast<int>(level), text.c_str());
}

std::optional<std::string> LocalStorage::Get(const std::string& key, std::string* error) {
    char* value = nullptr;
    char* failure = nullptr;
    const int found = throng_storage_get(key.c_str(), &value, &failure);
    if (found < 0) {
        if (error) *error = Take(failure);
        return std::nullopt;
    }
    if (found == 0) return std::nullopt;
    return Take(value);
}

// Only a null from the binding counts as success.
bool LocalStorage::Set(const std::string& key, const std::string& value, std::string* error) {
    char* failure = throng_storage_set(key.c_str(), value.c_str());
    if (!failure) return true;
    // The message is a malloc'ed copy, so it is freed here when the caller gave nowhere to put it.
    if (error)
        *error = Take(failure);
    else
        std::free(failure);
    return false;
}

// A failure is swallowed in the binding, so the caller cannot tell whether the key is gone.
void LocalStorage::Remove(const std::string& key) { throng_storage_remove(key.c_str()); }

void Vibrate(const std::vector<int>& pattern) { throng_vibrate(pattern.data(), static_cast<int>(pattern.size())); }

CanvasSize FitCanvas(const char* selector, double maxPixelRatio) {
    CanvasSize size;
    double cssWidth = 0;
    double cssHeight = 0;
    emscripten_get_element_css_size(selector, &cssWidth, &cssHeight);
    // With a device ratio of 3 and a cap of 2, a canvas of 390 by 844 on the page gets a buffer of
    // 780 by 1688.
    const double ratio = std::min(emscripten_get_device_pixel_ratio(), maxPixelRatio);
    // A canvas with no size on the page, such as a hidden one, still gets a buffer of one pixel.
    const int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    const int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    int currentWidth = 0;
    int currentHeight = 0;
    emscripten_get_canvas_element_size(selector, &currentWidth, &currentHeight);
    // Setting a canvas's size clears it even when the numbers are the same, so it is done only on
    // a real change.
    if (currentWidth != width || currentHeight != height) emscripten_set_canvas_element_size(selector, width, height);
    size.css = Vec2(static_cast<float>(cssWidth), static_cast<float>(cssHeight));
    size.pixels = Vec2(static_cast<float>(width), static_cast<float>(height));
    return size;
}

namespace {

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void* user) {
    auto& pointer = *static_cast<BrowserPointer*>(user);
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        // The event also lists fingers that did nothing this time; only the changed ones are
        // passed on, each with its identifier so that BrowserPointer can follow a single finger.
        if (!touch.isChanged) continue;
        const Vec2 css(static_cast<float>(touch.targetX), static_cast<float>(touch.targetY));
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART: pointer.TouchStart(touch.identifier, css); break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE: pointer.TouchMove(touch.identifier, css); break;
            case EMSCRIPTEN_EVENT_TOUCHEND: pointer.TouchEnd(touch.identifier, css); break;
            case EMSCRIPTEN_EVENT_TOUCHCANCEL: pointer.TouchCancel(touch.identifier); break;
            default: break;
        }
    }
    return EM_TRUE;  // the page must not scroll, zoom or imitate a mouse from a touch
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void* user) {
    auto& pointer = *static_cast<BrowserPointer*>(user);
    const Vec2 css(static_cast<float>(event->targetX), static_cast<float>(event->targetY));
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            // Button 0 is the primary one; the others neither press nor release.
            if (event->button == 0) pointer.MouseDown(css);
            break;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (event->button == 0) pointer.MouseUp(css);
            break;
        case EMSCRIPTEN_EVENT_MOUSEMOVE: pointer.MouseMove(css); break;
        case EMSCRIPTEN_EVENT_MOUSELEAVE: pointer.MouseLeave(); break;
        default: break;
    }
    // Not consumed, so the browser's default handling of the mouse goes on.
    return EM_FALSE;
}

}  // namespace

// Touch and mouse share one BrowserPointer, which decides between them. mouseup is heard only over
// the canvas, so mouseleave is needed to end a press that is dragged off it.
void ListenForPointer(const char* selector, BrowserPointer& pointer) {
    emscripten_set_touchstart_callback(selector, &pointer, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(selector, &pointer, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(selector, &pointer, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(selector, &pointer, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(selector, &pointer, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(selector, &pointer, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(selector, &pointer, EM_TRUE, OnMouse);
    emscripten_set_mouseleave_callback(selector, &pointer, EM_TRUE, OnMouse);
}

// An absent parameter and an empty one both give "".
std::string QueryParameter(const std::string& name) { return Take(throng_query_parameter(name.c_str())); }

std::string AudioContextState() { return Take(throng_audio_state()); }

void ResumeAudio() { throng_audio_resume(); }

// No WebGL 2 (null) and an unknown name (an empty string) both come out as "".
std::string FirstWebGlContext(const char* selector) { return Take(throng_first_webgl_context(selector)); }

void ReplaceCanvas(const char* selector) { throng_replace_canvas(selector); }

void MarkPerformance(const char* name) { throng_performance_mark(name); }

void ShowStatus(const std::string& text) { throng_show_status(text.c_str()); }

}  // namespace Platform::Browser
