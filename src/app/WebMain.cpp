// The browser's entry point: the game in a canvas that fills the page, one
// engine frame per animation frame, the first finger as the pointer, settings
// in local storage, haptics through vibration and analytics on the console.
// ?seed=N fixes the random generator.

#include <cstdint>
#include <exception>
#include <cstdlib>
#include <memory>
#include <string>

#include <emscripten.h>
#include <emscripten/html5.h>

#include "GameView.h"
#include "HeadlessRunner.h"
#include "content/GameData.h"
#include "ecs/frame/GameBehaviours.h"
#include "ui/Picking.h"
#include "web/Browser.h"
#include "web/BrowserSettingsStore.h"
#include "web/ConsoleAnalytics.h"
#include "web/VibrationHaptics.h"

namespace {

using namespace Platform;

constexpr const char* kCanvas = "#canvas";
constexpr const char* kDataDir = "/data";  // where the packed data is mounted
// Rendering at more than twice the page's pixels costs a phone fill rate
// that no one can see.
constexpr double kMaxPixelRatio = 2.0;

struct WebGame {
    BrowserPointer pointer;
    Browser::LocalStorage storage;
    BrowserSettingsStore settings{storage, "throng.settings",
                                  [](const std::string& line) { Browser::ConsoleWrite(Browser::ConsoleLevel::Warn, line); }};
    VibrationHaptics haptics{[](const std::vector<int>& pattern) { Browser::Vibrate(pattern); }};
    ConsoleAnalytics analytics{[](const std::string& line) { Browser::ConsoleWrite(Browser::ConsoleLevel::Log, line); }};
    Browser::ConsoleLog log;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<App::GameView> view;
    TapGesture taps;
    Content::GameData data;
    std::uint64_t seed = 1;
    double lastFrameMs = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
};

WebGame* game = nullptr;

std::uint64_t SeedFromPage() {
    const std::string asked = Browser::QueryParameter("seed");
    if (!asked.empty()) return std::strtoull(asked.c_str(), nullptr, 10);
    return static_cast<std::uint64_t>(emscripten_get_now() * 1000.0) ^ 0x9E3779B97F4A7C15ull;
}

void Frame() {
    const double now = emscripten_get_now();
    // The engine clamps a long gap (a tab in the background) to a tenth of a second.
    const float dt = game->lastFrameMs > 0 ? static_cast<float>((now - game->lastFrameMs) / 1000.0) : 1.0f / 60.0f;
    game->lastFrameMs = now;

    // Every frame, so a turn of the phone or a resized window is followed at once.
    const Browser::CanvasSize canvas = Browser::FitCanvas(kCanvas, kMaxPixelRatio);
    Engine& engine = *game->engine;
    game->pointer.SetCanvasSize(canvas.css, canvas.pixels);
    game->pointer.SetPixelsPerUnit(App::GameView::Fit(engine, canvas.pixels));

    try {
        engine.Frame(dt);
        Vec2 at;
        if (game->taps.Update(engine.pointer, &at)) TapAt(engine, at);
        game->view->Draw(engine, canvas.pixels);
    } catch (const std::exception& e) {
        // A fault in play is a bug: stop with its reason on the console rather
        // than run on from a half-finished frame.
        Browser::ConsoleWrite(Browser::ConsoleLevel::Error, std::string("throng: ") + e.what());
        emscripten_cancel_main_loop();
    }
}

bool Start() {
    game = new WebGame;
    game->seed = SeedFromPage();

    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.antialias = EM_TRUE;
    game->gl = emscripten_webgl_create_context(kCanvas, &attributes);
    if (game->gl <= 0) {
        Browser::ConsoleWrite(Browser::ConsoleLevel::Error, "throng: this browser offers no WebGL 2");
        return false;
    }
    emscripten_webgl_make_context_current(game->gl);

    EngineServices services;
    services.settings = &game->settings;
    services.haptics = &game->haptics;
    services.analytics = &game->analytics;
    services.log = &game->log;
    services.pointer = &game->pointer;
    game->engine = std::make_unique<Engine>(services, game->seed);
    game->view = std::make_unique<App::GameView>(kDataDir);

    BehaviourRegistry registry;
    Ecs::RegisterGameBehaviours(registry);
    Content::DataErrors errors;
    if (!Content::LoadGameData(*game->engine, registry, kDataDir, game->data, errors)) {
        for (const auto& e : errors) Browser::ConsoleWrite(Browser::ConsoleLevel::Error, e.ToString());
        return false;
    }
    Content::RegisterScenes(*game->engine, game->data);
    Browser::ListenForPointer(kCanvas, game->pointer);
    game->engine->LoadSceneNow(Content::kMenuScene);
    return true;
}

}  // namespace

// For tests and for a developer's console: the running game's summary as
// one JSON text, the headless run's fields plus the page's own.
extern "C" EMSCRIPTEN_KEEPALIVE const char* throng_snapshot() {
    static std::string text;
    if (!game || !game->engine) return "{}";
    Engine& engine = *game->engine;
    auto summary = App::Summarise(engine, game->seed, engine.settings().GetInt("CurrentLevel", 0), 0);
    summary["scene"] = engine.ActiveScene();
    summary["screen"] = {engine.screen.x, engine.screen.y};
    summary["storedLevel"] = engine.settings().GetInt("CurrentLevel", 0);
    summary["coins"] = engine.settings().GetInt("Coins", 0);
    text = summary.dump();
    return text.c_str();
}

int main() {
    try {
        if (!Start()) return 1;
    } catch (const std::exception& e) {
        Browser::ConsoleWrite(Browser::ConsoleLevel::Error, std::string("throng: ") + e.what());
        return 1;
    }
    emscripten_set_main_loop(Frame, 0, 1);
    return 0;
}
