// The browser's front end, an adapter of the host (app/Host.h): the game in a
// canvas that fills the page, one host frame per animation frame timed by the
// page's clock, the first finger as the pointer, settings in local storage,
// haptics through vibration and analytics on the console; a hidden page
// (visibilitychange) runs no frames. ?seed=N fixes the random generator;
// ?autoplay=1 hands the player's crowd to the autoplay bot, while taps on the
// screen still reach the controls. ?fixedStep=1 plays the match
// `throng --headless` plays (see FixedStep below). Where the browser draws
// in software the game draws at the page's own pixels without multisampling;
// ?quality=full draws as on a GPU all the same (platform/web/GraphicsChoice.h).
// Sound starts at the first tap or key press, as browsers allow (see
// OnGesture). The game starts in steps, one a turn of the main loop, so the
// page never stops answering for long and the loading screen shows how far
// it got (see Stage).

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <emscripten.h>
#include <emscripten/html5.h>
#include <GLES3/gl3.h>

#include "app/AutoplayBot.h"
#include "app/GameView.h"
#include "app/Host.h"
#include "app/MatchState.h"
#include "app/ScreenFacts.h"
#include "platform/BuiltForSize.h"
#include "platform/PointerInput.h"
#include "platform/ui/Controls.h"
#include "platform/web/Browser.h"
#include "platform/web/BrowserSettingsStore.h"
#include "platform/web/ConsoleAnalytics.h"
#include "platform/web/GraphicsChoice.h"
#include "platform/web/VibrationHaptics.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace {

using namespace Platform;

constexpr const char* kCanvas = "#canvas";
constexpr const char* kDataDir = "/data";  // where the packed data is mounted
// The page's background (web/index.html), which the loading screen shows.
constexpr Color kPage{0x1d / 255.0f, 0x2a / 255.0f, 0x22 / 255.0f, 1};

// ?fixedStep=1: every animation frame advances 1/60 s of game time, the
// engine keeps the reference screen the headless runner uses (the picture is
// scaled to the canvas), and the page starts the level as the headless runner
// does: one menu frame, then a tap on the start control. At the frame where
// `throng --headless` would stop (the result shows, `?frames=N` frames are
// run, or its time is up) the summary is kept for the snapshot's
// "fixedStepEnd"; the game itself goes on. `?drag=SCRIPT` steers with the
// headless runner's scripted pointer. So `?seed=N&autoplay=1&fixedStep=1`
// ends with the stateHash of `throng --headless --autoplay --seed N` on the
// same stored level.
struct FixedStep {
    bool on = false;
    std::optional<std::int64_t> frameLimit;  // ?frames=N
    double seconds = 60;                     // the headless runner's default time
    int storedLevel = 0;                     // "CurrentLevel" as the page started
    std::int64_t frames = 0;
    bool started = false;
    nlohmann::ordered_json end;  // the summary where the headless runner stops; null until then
};

// Start-up, in turns of the main loop (animation frames), so that no turn
// holds the page for long: what draws the page (GraphicsChoice), the GL
// context alone (slow where the browser draws in software), the view (the
// renderer's programs), the host's start, then the data a step at a time and
// the glyphs of the first screen's texts, as many as fit in kTurnMs a turn,
// with the loading screen saying how far it got; then the
// first picture drawn part by part behind the loading screen (GameView::Warm,
// the driver's first-use work) and play, whose first frame takes the loading
// screen away. Turns before the first picture run back to back, with the
// page's own work between them; from it, one a refresh of the screen.
enum class Stage { Renderer, Context, View, Init, Loading, Warm, Play };
// Short, so that a turn stays well under the 50 ms a page may hold its main
// thread even where each step is several times slower than here.
constexpr double kTurnMs = 8;

struct WebGame {
    BrowserPointer pointer;
    FixedStep fixed;
    Browser::LocalStorage storage;
    BrowserSettingsStore settings{storage, "throng.settings", [](const std::string& line) {
                                      Browser::ConsoleWrite(Browser::ConsoleLevel::Warn, line);
                                  }};
    VibrationHaptics haptics{[](const std::vector<int>& pattern) { Browser::Vibrate(pattern); }};
    ConsoleAnalytics analytics{
        [](const std::string& line) { Browser::ConsoleWrite(Browser::ConsoleLevel::Log, line); }};
    Browser::ConsoleLog log;
    App::Host host;  // the engine, the data and what throng_replay hands the page
    std::unique_ptr<App::GameView> view;
    Browser::CanvasSize canvas;  // as of the latest frame
    float pixelsPerUnit = 1;
    bool typing = false;  // the page's keyboard input is on
    bool drawn = false;   // the first frame is on the screen
    std::uint64_t seed = 1;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
    GraphicsChoice graphics;  // what draws the page, and so how the game draws
    Stage stage = Stage::Renderer;
    App::HostOptions options;
    std::string err;           // what Init says; it also takes the settings' later complaints
    bool loaded = false;       // the host's data and menu are ready
    int shownPercent = -1;     // on the loading screen
    int warmed = 0;            // parts of the first picture drawn behind it (GameView::Warm)
    bool askCompiled = false;  // the context says whether the shaders are compiled without waiting
    int compileWaits = 0;      // turns the first warming draw has waited for them
};

WebGame* game = nullptr;

std::uint64_t SeedFromPage() {
    const std::string asked = Browser::QueryParameter("seed");
    if (!asked.empty()) return std::strtoull(asked.c_str(), nullptr, 10);
    return static_cast<std::uint64_t>(emscripten_get_now() * 1000.0) ^ 0x9E3779B97F4A7C15ull;
}

void ConsoleLines(Browser::ConsoleLevel level, std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        Browser::ConsoleWrite(level, std::string(text.substr(0, end)));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

// Keeps the page's keyboard input on while a text field of the game is focused.
void FollowTyping(App::Host& host) {
    TextFieldControl* field = FocusedTextField(host.engine());
    if (!field) {
        if (game->typing) Browser::EndTyping();
        game->typing = false;
        return;
    }
    const auto text = [&] { return host.engine().scene.Get(field->object()).textField()->text; };
    if (!game->typing) Browser::BeginTyping(text());
    game->typing = true;
    if (std::optional<std::string> typed = Browser::TakeTyped()) {
        host.Edit({App::TextEdit::Kind::SetText, *typed});
        // The field's limit may have cut it; the page shows what the game kept.
        if (text() != *typed) Browser::BeginTyping(text());
    }
    if (Browser::TakeTypingEnded()) {
        host.Edit({App::TextEdit::Kind::Unfocus, {}});
        Browser::EndTyping();
        game->typing = false;
    }
}

// After each frame of the fixed-step mode: the start tap, and the summary
// kept where the headless runner would stop.
void FollowHeadlessRun(App::Host& host) {
    FixedStep& fixed = game->fixed;
    Engine& engine = host.engine();
    ++fixed.frames;
    if (!fixed.started) {
        fixed.started = true;
        if (!host.TapControl("StartLevel"))
            Browser::ConsoleWrite(Browser::ConsoleLevel::Error,
                                  "throng: the menu shows no control bound to StartLevel");
        return;
    }
    if (!fixed.end.is_null()) return;
    const bool stop = fixed.frameLimit ? fixed.frames >= *fixed.frameLimit : engine.time.time + 1e-9 >= fixed.seconds;
    if (stop || App::MatchResult(engine) != "running")
        fixed.end = App::Summarise(engine, game->seed, fixed.storedLevel, 0);
}

void Frame() {
    App::Host& host = game->host;
    Engine& engine = host.engine();
    // Every frame, so a turn of the phone or a resized window is followed at once.
    const Browser::CanvasSize canvas = Browser::FitCanvas(kCanvas, game->graphics.maxPixelRatio);
    game->canvas = canvas;
    game->pixelsPerUnit = App::GameView::Fit(engine, canvas.pixels);
    // Labels that follow the crowds and the interface's centring are placed in
    // screen pixels, which the state hash covers.
    if (game->fixed.on) engine.screen = engine.canvasReference;
    game->pointer.SetCanvasSize(canvas.css, canvas.pixels);
    game->pointer.SetPixelsPerUnit(game->pixelsPerUnit);

    host.PumpSound();
    try {
        // A hidden page runs no frames; the first one back counts at most 0.1 s, as any long frame.
        const bool ran = game->fixed.on ? host.Frame(1.0f / 60.0f) : host.Tick();  // fixed: the headless --dt
        if (!ran) return;
        if (game->fixed.on) FollowHeadlessRun(host);
        FollowTyping(host);
        game->view->Draw(engine, canvas.pixels);
        // The common glyphs the first screen did not show, a glyph a frame, ahead of the screens that do.
        game->view->BakeAhead(1);
        if (!game->drawn) {
            // Time to playable: the first frame the player can see and touch.
            Browser::MarkPerformance("throng-first-frame");
            Browser::ShowStatus("");
            game->drawn = true;
        }
    } catch (const std::exception& e) {
        // A fault in play is a bug: stop with its reason on the console rather
        // than run on from a half-finished frame.
        Browser::ConsoleWrite(Browser::ConsoleLevel::Error, std::string("throng: ") + e.what());
        emscripten_cancel_main_loop();
    }
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    game->host.SetVisible(!event->hidden);
    return EM_FALSE;
}

// A browser starts a page's sound only inside the handler of a tap or a key
// press: the first one makes the sounds and opens the audio context here, in
// the handler, so it starts running; a later one wakes a context the browser
// suspended. Before any, no context exists, so nothing is refused or logged.
void OnGesture() {
    game->host.StartSound();
    Browser::ResumeAudio();
}

void ListenForGestures() {
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_touchend_callback(window, nullptr, EM_FALSE, [](int, const EmscriptenTouchEvent*, void*) {
        OnGesture();
        return EM_FALSE;
    });
    emscripten_set_mousedown_callback(window, nullptr, EM_FALSE, [](int, const EmscriptenMouseEvent*, void*) {
        OnGesture();
        return EM_FALSE;
    });
    emscripten_set_keydown_callback(window, nullptr, EM_FALSE, [](int, const EmscriptenKeyboardEvent*, void*) {
        OnGesture();
        return EM_FALSE;
    });
}

// What the page's address asks for; why it cannot be played, or "".
std::string ReadAddress() {
    game->seed = SeedFromPage();
    const bool autoplay = Browser::QueryParameter("autoplay") == "1";
    const std::string drag = autoplay ? std::string() : Browser::QueryParameter("drag");
    if (std::string error; !drag.empty() && !ScriptedPointer::Parse(drag, &error)) return "throng: ?drag=: " + error;
    FixedStep& fixed = game->fixed;
    fixed.on = Browser::QueryParameter("fixedStep") == "1";
    if (fixed.on && autoplay) fixed.seconds = App::kAutoplaySeconds;
    if (const std::string frames = Browser::QueryParameter("frames"); fixed.on && !frames.empty()) {
        char* end = nullptr;
        const long long n = std::strtoll(frames.c_str(), &end, 10);
        if (*end != '\0' || n < 1) return "throng: ?frames= must be a whole number of frames, 1 or more";
        fixed.frameLimit = n;
    }
    game->options = {.source = "browser",
                     .dataDir = kDataDir,
                     .seed = game->seed,
                     .settings = &game->settings,
                     .haptics = &game->haptics,
                     .analytics = &game->analytics,
                     .log = &game->log,
                     .pointer = &game->pointer,
                     .autoplay = autoplay,
                     .drag = drag,
                     .sound = true,
                     .soundAtGesture = true,
                     .tapsFromPointer = true,
                     .clock = [] { return emscripten_get_now() / 1000.0; },
                     .record = true};
    return {};
}

bool CreateContext() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // As Browser::FirstWebGlContext makes it, where that context is kept.
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = game->graphics.antialias ? EM_TRUE : EM_FALSE;
    // The renderer needs nothing beyond WebGL 2: turning every extension on
    // would ask the GPU process about each, a wait per question at the start.
    attributes.enableExtensionsByDefault = EM_FALSE;
    game->gl = emscripten_webgl_create_context(kCanvas, &attributes);
    if (game->gl <= 0) return false;
    emscripten_webgl_make_context_current(game->gl);
    // Lets the start-up ask whether the shaders are compiled without waiting for them.
    game->askCompiled = emscripten_webgl_enable_extension(game->gl, "KHR_parallel_shader_compile");
    return true;
}

// Once the menu is built: what the page listens to, and the level as the game started.
void BeginPlay() {
    Browser::ListenForPointer(kCanvas, game->pointer);
    EmscriptenVisibilityChangeEvent visibility{};
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS)
        game->host.SetVisible(!visibility.hidden);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    ListenForGestures();
    game->fixed.storedLevel = game->host.StartLevel();
}

// The game cannot start: the reason on the console, its first line on the loading screen.
void GiveUp(const std::string& why) {
    ConsoleLines(Browser::ConsoleLevel::Error, why);
    const std::string first = why.substr(0, why.find('\n'));
    Browser::ShowStatus("Throng could not start: " + (first.rfind("throng: ", 0) == 0 ? first.substr(8) : first));
    emscripten_cancel_main_loop();
}

void ShowProgress(float share) {
    const int percent = static_cast<int>(share * 100.0f);
    if (percent == game->shownPercent) return;
    game->shownPercent = percent;
    Browser::ShowStatus("Loading… " + std::to_string(percent) + "%");
}

// Each stage's start is marked on the page's performance timeline
// ("throng-stage-view", ...), for the browser's tools and the load measurements.
void Enter(Stage stage) {
    static constexpr const char* kMarks[] = {"throng-stage-renderer", "throng-stage-context", "throng-stage-view",
                                             "throng-stage-init",     "throng-stage-loading", "throng-stage-warm",
                                             "throng-stage-play"};
    game->stage = stage;
    Browser::MarkPerformance(kMarks[static_cast<int>(stage)]);
}

// One turn of the main loop: a stage of the start-up, or a frame of play.
void Turn() {
    const double began = emscripten_get_now();
    const auto timeLeft = [&] { return emscripten_get_now() - began < kTurnMs; };
    switch (game->stage) {
        case Stage::Renderer:
            // At the page's own pixels, the size a software renderer draws at,
            // so that context, kept, is not made again; a GPU's, multisampled,
            // is made on a fresh canvas.
            Browser::FitCanvas(kCanvas, 1);
            game->graphics = ChooseGraphics(Browser::FirstWebGlContext(kCanvas), Browser::QueryParameter("quality"));
            if (game->graphics.antialias) Browser::ReplaceCanvas(kCanvas);
            // Until the first picture, a turn follows as soon as the page has
            // done its own work, not at the screen's next refresh.
            emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
            Enter(Stage::Context);
            return;
        case Stage::Context:
            // The drawing buffer made at its size (not made again in the first frame); the page's colour behind
            // the loading screen.
            Browser::FitCanvas(kCanvas, game->graphics.maxPixelRatio);
            if (!CreateContext()) return GiveUp("throng: this browser offers no WebGL 2");
            glClearColor(kPage.r, kPage.g, kPage.b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            Enter(Stage::View);
            return;
        case Stage::View:
            // The font's glyphs are baked while the data loads, a few a turn, and
            // the shaders compile in the GPU's process meanwhile: nothing waits
            // for them before the first warming draw.
            game->view = std::make_unique<App::GameView>(kDataDir, false, true);
            Enter(Stage::Init);
            return;
        case Stage::Init:
            if (game->host.BeginInit(game->options, game->err) != 0) return GiveUp(game->err);
            Enter(Stage::Loading);
            ShowProgress(0);
            return;
        case Stage::Loading:
            while (!game->loaded && timeLeft())
                if (const std::optional<int> code = game->host.ContinueInit(game->err)) {
                    if (*code != 0) return GiveUp(game->err);
                    game->loaded = true;
                    // The menu's texts first; the rest of the common glyphs are
                    // baked between frames once it shows (Frame).
                    game->view->BakeScreenFirst(game->host.engine());
                }
            // Glyphs, in what is left of the turn.
            while (timeLeft() && game->view->BakeAhead(1)) {
            }
            ShowProgress(game->host.InitProgress());
            if (game->loaded && !game->view->ScreenGlyphsPending()) {
                // A picture a refresh from now on, so each part's drawing is waited for on its own.
                emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
                Enter(Stage::Warm);
            }
            return;
        case Stage::Warm:
            // The first warming draw would hold the page until the shaders are
            // compiled: where the context can say, it waits for them a turn at
            // a time instead (a driver that never says, 120 turns at most).
            if (game->warmed == 0 && !game->view->ShadersCompiled(game->askCompiled) && ++game->compileWaits < 120)
                return;
            if (game->view->Warm(game->host.engine(), game->warmed++, kPage)) return;
            BeginPlay();
            Enter(Stage::Play);
            return;
        case Stage::Play: Frame(); return;
    }
}

// The main loop's callback. A named function rather than a lambda: a
// lambda's static invoker is the compiler's own, outside the size pragma, so
// the start-up stages inlined into it would be built for speed.
void TurnOrGiveUp() {
    try {
        Turn();
    } catch (const std::exception& e) {
        GiveUp(std::string("throng: ") + e.what());
    }
}

}  // namespace

// For tests and for a developer's console: the running game as one JSON text,
// the headless summary's fields plus the page's own: the canvas and its fit,
// the stored settings, what can be tapped and where the neutrals are.
extern "C" EMSCRIPTEN_KEEPALIVE const char* throng_snapshot() {
    static std::string text;
    if (!game || game->stage != Stage::Play) return "{}";
    Engine& engine = game->host.engine();
    ISettingsStore& settings = engine.settings();
    auto summary = App::Summarise(engine, game->seed, settings.GetInt("CurrentLevel", 0), 0);
    summary["scene"] = engine.ActiveScene();
    summary["canvas"] = {{"css", {game->canvas.css.x, game->canvas.css.y}},
                         {"pixels", {game->canvas.pixels.x, game->canvas.pixels.y}},
                         {"pixelsPerUnit", game->pixelsPerUnit}};
    summary["graphics"] = {{"renderer", game->graphics.renderer},
                           {"software", game->graphics.software},
                           {"maxPixelRatio", game->graphics.maxPixelRatio},
                           {"antialias", game->graphics.antialias}};
    summary["screen"] = {engine.screen.x, engine.screen.y};
    summary["settings"] = {{"CurrentLevel", settings.GetInt("CurrentLevel", 0)},
                           {"Coins", settings.GetInt("Coins", 0)},
                           {"NickName", settings.GetString("NickName", "Player")},
                           {"Vibration", settings.GetInt("Vibration", 1)},
                           {"AoeCircles", settings.GetInt("AoeCircles", 0)},
                           {"AoeCirclesPlayer", settings.GetInt("AoeCirclesPlayer", 1)}};
    summary["neutralsAt"] = App::NeutralPositions(engine);
    summary["fixedStepEnd"] = game->fixed.end;
    summary["visible"] = game->host.Visible();
    const AudioDevice* device = game->host.audioDevice();
    summary["audio"] = {{"context", Browser::AudioContextState()},
                        {"soundsPlayed", game->host.mixer().stats().started},
                        {"muted", game->host.SoundMuted()},
                        {"buffersMixed", device ? device->stats().buffersMixed : 0},
                        {"restarts", device ? device->stats().restarts : 0}};
    const auto targets = App::TapTargets(engine);
    for (const auto& [key, value] : targets.items()) summary[key] = value;
    text = summary.dump();
    return text.c_str();
}

// The match so far as a replay file (`throng --replay FILE` plays it), for
// the page to offer as a download: see throngDownloadReplay in index.html.
extern "C" EMSCRIPTEN_KEEPALIVE const char* throng_replay() {
    static std::string text;
    if (!game || game->stage != Stage::Play) return "";
    text = game->host.recorder().Snapshot(App::StateHash(game->host.engine()));
    return text.c_str();
}

int main() {
    game = new WebGame;
    if (const std::string why = ReadAddress(); !why.empty()) {
        GiveUp(why);
        return 1;
    }
    emscripten_set_main_loop(TurnOrGiveUp, 0, 1);
    return 0;
}

THRONG_BUILT_FOR_SIZE_END
