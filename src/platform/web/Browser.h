// The page around the game, for the browser build only: the console, local
// storage, vibration, the canvas and its input events, the page's address.
//
// Use: the browser's front end calls these from its main and its frame:
// FitCanvas every frame, ListenForPointer once, the typing calls around a
// focused field, and hands ConsoleLog, LocalStorage (under
// web/BrowserSettingsStore.h) and Vibrate (under VibrationHaptics.h) to the
// engine's services. Compiled for the browser only. Not here: the game loop,
// which the front end drives.
#pragma once

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/web/BrowserPointer.h"
#include "platform/web/KeyValueStorage.h"

namespace Platform::Browser {

enum class ConsoleLevel { Log, Info, Warn, Error };
void ConsoleWrite(ConsoleLevel level, const std::string& text);

// The diagnostic log on the console, as information: it is for developers,
// and a page whose console shows errors is a broken page.
class ConsoleLog : public ILog {
public:
    void Write(const std::string& line) override { ConsoleWrite(ConsoleLevel::Info, line); }
};

// window.localStorage; every call survives the storage being off or full.
class LocalStorage : public IKeyValueStorage {
public:
    std::optional<std::string> Get(const std::string& key, std::string* error) override;
    bool Set(const std::string& key, const std::string& value, std::string* error) override;
    void Remove(const std::string& key) override;
};

// navigator.vibrate, where the browser has it; nothing otherwise.
void Vibrate(const std::vector<int>& pattern);

struct CanvasSize {
    Vec2 css{0, 0};     // on the page
    Vec2 pixels{0, 0};  // of the drawing buffer
};
// Sizes the canvas's drawing buffer to its size on the page times the device
// pixel ratio, capped at maxPixelRatio, and returns both sizes. Cheap when
// nothing changed, so it can run every frame and follow rotations.
CanvasSize FitCanvas(const char* selector, double maxPixelRatio);

// Feeds the canvas's touch and mouse events to `pointer`, which must outlive
// the page. Touches on the canvas never scroll or zoom the page.
void ListenForPointer(const char* selector, BrowserPointer& pointer);

// Typing into the game's focused text field goes through a hidden input of
// the page, the only way to bring up a phone's keyboard. BeginTyping focuses it
// holding `text`; TakeTyped gives its whole content once after each change, and
// TakeTypingEnded is true once after the player pressed Enter or dismissed the
// keyboard. EndTyping lets go of it.
void BeginTyping(const std::string& text);
void EndTyping();
std::optional<std::string> TakeTyped();
bool TakeTypingEnded();

// The value of ?name=value in the page's address, or "" when absent.
std::string QueryParameter(const std::string& name);

// The page's sound, emscripten's OpenAL on a Web Audio context: "none" before
// the device is opened, else the context's state ("suspended", "running").
// A browser lets a page start sound only in the handler of a tap or a key
// press: open the device there, and call ResumeAudio there to wake a context
// the browser suspended (it does nothing otherwise, and never complains).
std::string AudioContextState();
void ResumeAudio();

// Makes the canvas's WebGL 2 context, without multisampling (no alpha, a
// depth buffer, no stencil), to learn what draws it: the renderer as the
// browser names it, "" where there is no WebGL 2 or it will not say. A later
// emscripten_webgl_create_context on the canvas gets this context, whatever
// it asks for; ReplaceCanvas first, for other attributes.
std::string FirstWebGlContext(const char* selector);
// Puts a fresh copy of the canvas in its place, its context given back.
void ReplaceCanvas(const char* selector);

// A named moment on the page's performance timeline (performance.mark), which
// the browser's own tools and the browser test read.
void MarkPerformance(const char* name);

// The page's loading line (Module.showStatus of web/index.html): `text` under
// the icon while the game starts, or "" to take the loading screen away.
void ShowStatus(const std::string& text);

}  // namespace Platform::Browser
