// The browser's entry point: the game in a canvas that fills the page, one
// engine frame per animation frame, the first finger as the pointer, settings
// in local storage, haptics through vibration and analytics on the console.
// ?seed=N fixes the random generator; ?autoplay=1 hands the player's crowd to
// the autoplay bot, while taps on the screen still reach the controls.
// ?fixedStep=1 plays the match `throng --headless` plays (see FixedStep below).

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <emscripten.h>
#include <emscripten/html5.h>

#include "app/AutoplayBot.h"
#include "app/GameView.h"
#include "app/HeadlessRunner.h"
#include "app/Replay.h"
#include "platform/PointerInput.h"
#include "content/GameData.h"
#include "game/components/Records.h"
#include "game/frame/ECSGameController.h"
#include "content/GameBehaviours.h"
#include "menu/MenuController.h"
#include "menu/UnitMenuController.h"
#include "platform/scene/Projection.h"
#include "platform/ui/CanvasItems.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Picking.h"
#include "platform/web/Browser.h"
#include "platform/web/BrowserSettingsStore.h"
#include "platform/web/ConsoleAnalytics.h"
#include "platform/web/VibrationHaptics.h"

namespace {

using namespace Platform;

constexpr const char* kCanvas = "#canvas";
constexpr const char* kDataDir = "/data";  // where the packed data is mounted
// Rendering at more than twice the page's pixels costs a phone fill rate
// that no one can see.
constexpr double kMaxPixelRatio = 2.0;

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

struct WebGame {
    BrowserPointer pointer;
    std::unique_ptr<App::AutoplayBot> bot;  // steers instead of the finger when asked for
    std::optional<ScriptedPointer> script;   // ?drag=: steers instead of the finger
    FixedStep fixed;
    Browser::LocalStorage storage;
    BrowserSettingsStore settings{storage, "throng.settings",
                                  [](const std::string& line) { Browser::ConsoleWrite(Browser::ConsoleLevel::Warn, line); }};
    VibrationHaptics haptics{[](const std::vector<int>& pattern) { Browser::Vibrate(pattern); }};
    ConsoleAnalytics analytics{[](const std::string& line) { Browser::ConsoleWrite(Browser::ConsoleLevel::Log, line); }};
    Browser::ConsoleLog log;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<App::GameView> view;
    TapGesture taps;
    Browser::CanvasSize canvas;  // as of the latest frame
    float pixelsPerUnit = 1;
    bool typing = false;  // the page's keyboard input is on
    Content::GameData data;
    std::uint64_t seed = 1;
    double lastFrameMs = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
    App::MatchRecorder recorder;  // what throng_replay hands the page
};

WebGame* game = nullptr;

std::uint64_t SeedFromPage() {
    const std::string asked = Browser::QueryParameter("seed");
    if (!asked.empty()) return std::strtoull(asked.c_str(), nullptr, 10);
    return static_cast<std::uint64_t>(emscripten_get_now() * 1000.0) ^ 0x9E3779B97F4A7C15ull;
}

// Keeps the page's keyboard input on while a text field of the game is focused.
void FollowTyping(Engine& engine) {
    TextFieldControl* field = FocusedTextField(engine);
    if (!field) {
        if (game->typing) Browser::EndTyping();
        game->typing = false;
        return;
    }
    const auto text = [&] { return engine.scene.Get(field->object()).textField->text; };
    if (!game->typing) Browser::BeginTyping(text());
    game->typing = true;
    if (std::optional<std::string> typed = Browser::TakeTyped()) {
        field->SetText(*typed);
        game->recorder.SetText(*typed);
        // The field's limit may have cut it; the page shows what the game kept.
        if (text() != *typed) Browser::BeginTyping(text());
    }
    if (Browser::TakeTypingEnded()) {
        field->Focus(false);
        game->recorder.Unfocus();
        Browser::EndTyping();
        game->typing = false;
    }
}

// After each frame of the fixed-step mode: the start tap, and the summary
// kept where the headless runner would stop.
void FollowHeadlessRun(Engine& engine) {
    FixedStep& fixed = game->fixed;
    ++fixed.frames;
    if (!fixed.started) {
        fixed.started = true;
        if (!App::TapControl(engine, "StartLevel"))
            Browser::ConsoleWrite(Browser::ConsoleLevel::Error, "throng: the menu shows no control bound to StartLevel");
        return;
    }
    if (!fixed.end.is_null()) return;
    const bool stop = fixed.frameLimit ? fixed.frames >= *fixed.frameLimit
                                       : engine.time.time + 1e-9 >= fixed.seconds;
    if (stop || App::MatchResult(engine) != "running")
        fixed.end = App::Summarise(engine, game->seed, fixed.storedLevel, 0);
}

void Frame() {
    const double now = emscripten_get_now();
    // The engine clamps a long gap (a tab in the background) to a tenth of a second.
    float dt = game->lastFrameMs > 0 ? static_cast<float>((now - game->lastFrameMs) / 1000.0) : 1.0f / 60.0f;
    if (game->fixed.on) dt = 1.0f / 60.0f;  // as the headless runner's default --dt
    game->lastFrameMs = now;

    // Every frame, so a turn of the phone or a resized window is followed at once.
    const Browser::CanvasSize canvas = Browser::FitCanvas(kCanvas, kMaxPixelRatio);
    Engine& engine = *game->engine;
    game->canvas = canvas;
    game->pixelsPerUnit = App::GameView::Fit(engine, canvas.pixels);
    // Labels that follow the crowds and the interface's centring are placed in
    // screen pixels, which the state hash covers.
    if (game->fixed.on) engine.screen = engine.canvasReference;
    game->pointer.SetCanvasSize(canvas.css, canvas.pixels);
    game->pointer.SetPixelsPerUnit(game->pixelsPerUnit);

    try {
        game->recorder.BeginFrame(dt, engine.screen);
        engine.Frame(dt);
        if (game->fixed.on) FollowHeadlessRun(engine);
        // With the bot or a script steering, the finger is sampled here for taps alone.
        const PointerState finger =
            game->bot || game->script ? game->pointer.Sample(engine.time.time) : engine.pointer;
        Vec2 at;
        if (game->taps.Update(finger, &at)) {
            TapAt(engine, at);
            game->recorder.Tap(at);
        }
        FollowTyping(engine);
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
    if (Browser::QueryParameter("autoplay") == "1") {
        game->bot = std::make_unique<App::AutoplayBot>(game->seed);
        services.pointer = game->bot.get();
    } else if (const std::string drag = Browser::QueryParameter("drag"); !drag.empty()) {
        std::string error;
        game->script = ScriptedPointer::Parse(drag, &error);
        if (!game->script) {
            Browser::ConsoleWrite(Browser::ConsoleLevel::Error, "throng: ?drag=: " + error);
            return false;
        }
        services.pointer = &*game->script;
    }
    FixedStep& fixed = game->fixed;
    fixed.on = Browser::QueryParameter("fixedStep") == "1";
    if (fixed.on && game->bot) fixed.seconds = App::kAutoplaySeconds;
    if (const std::string frames = Browser::QueryParameter("frames"); fixed.on && !frames.empty()) {
        char* end = nullptr;
        const long long n = std::strtoll(frames.c_str(), &end, 10);
        if (*end != '\0' || n < 1) {
            Browser::ConsoleWrite(Browser::ConsoleLevel::Error, "throng: ?frames= must be a whole number of frames, 1 or more");
            return false;
        }
        fixed.frameLimit = n;
    }
    services.pointer = game->recorder.Pointer(services.pointer);
    game->engine = std::make_unique<Engine>(services, game->seed);
    if (game->bot) game->bot->Watch(*game->engine);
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
    game->recorder.Begin({.source = "browser",
                          .seed = game->seed,
                          .level = game->settings.GetInt("CurrentLevel", 0),
                          .settings = App::SettingsObject(game->settings),
                          .screen = game->engine->screen});
    fixed.storedLevel = game->engine->settings().GetInt("CurrentLevel", 0);
    game->engine->LoadSceneNow(Content::kMenuScene);
    return true;
}

// Where a player would touch to reach each control on screen, and each shop
// model, in the engine's screen pixels.
nlohmann::ordered_json TapTargets(Engine& engine) {
    using json = nlohmann::ordered_json;
    json controls = json::array();
    std::vector<CanvasItem> items;
    CollectCanvasItems(engine.scene, items);
    for (const CanvasItem& item : items) {
        const SceneObject& o = engine.scene.Get(item.object);
        if (!o.panel || !o.panel->tappable) continue;
        std::string operation;
        if (auto* button = engine.GetBehaviour<Button>(item.object)) operation = button->operation;
        else if (auto* toggle = engine.GetBehaviour<ToggleControl>(item.object)) operation = toggle->operation;
        else if (auto* field = engine.GetBehaviour<TextFieldControl>(item.object)) operation = field->operation;
        else continue;
        json control = {{"name", o.name}, {"operation", operation}, {"x", item.position.x}, {"y", item.position.y},
                        {"w", o.panel->size.x * item.scale.x}, {"h", o.panel->size.y * item.scale.y}};
        if (o.toggle) control["isOn"] = o.toggle->isOn;
        if (o.textField) control["text"] = o.textField->text;
        controls.push_back(control);
    }
    json models = json::array();
    const CameraRef camera = FindMainCamera(engine.scene);
    for (ObjectRef ref : engine.scene.Objects()) {
        if (engine.scene.Get(ref).isTemplate || !engine.scene.ActiveInHierarchy(ref) || camera.IsNull()) continue;
        auto* model = engine.GetBehaviour<Ecs::UnitMenuController>(ref);
        if (!model) continue;
        // A little above the feet, which the ground shares: a soldier is small.
        const Vec3 centre = engine.scene.WorldPosition(ref) + Vec3(0, 0.12f, 0);
        const Vec3 at = WorldToScreenPoint(engine.scene, camera, engine.screen, centre);
        models.push_back({{"unitType", model->unitType}, {"x", at.x}, {"y", at.y}});
    }
    json menu = nullptr;
    for (ObjectRef ref : engine.scene.Objects())
        if (auto* controller = engine.scene.Get(ref).isTemplate ? nullptr : engine.GetBehaviour<Ecs::MenuController>(ref))
            menu = {{"selectedUnit", controller->selectedUnit}, {"currentLvl", controller->currentLvl}};
    return json{{"controls", controls}, {"shopModels", models}, {"menu", menu}};
}

// Where the neutrals still waiting to be recruited stand, as (x, z).
nlohmann::ordered_json NeutralPositions(Engine& engine) {
    auto out = nlohmann::ordered_json::array();
    for (ObjectRef ref : engine.scene.Objects()) {
        if (engine.scene.Get(ref).isTemplate) continue;
        auto* controller = engine.GetBehaviour<Ecs::ECSGameController>(ref);
        if (!controller || !controller->world) continue;
        EcsWorld& world = *controller->world;
        for (Entity e : world.GetFilter(RecordMask::Of<Ecs::NeutralTag>(), RecordMask::Of<Ecs::HealthComponent>())) {
            const ObjectRef neutral = world.Get<Ecs::NeutralTag>(e).sceneObject;
            if (!engine.scene.Exists(neutral)) continue;
            const Vec3 p = engine.scene.WorldPosition(neutral);
            out.push_back({p.x, p.z});
        }
        break;
    }
    return out;
}

}  // namespace

// For tests and for a developer's console: the running game as one JSON text,
// the headless summary's fields plus the page's own: the canvas and its fit,
// the stored settings, what can be tapped and where the neutrals are.
extern "C" EMSCRIPTEN_KEEPALIVE const char* throng_snapshot() {
    static std::string text;
    if (!game || !game->engine) return "{}";
    Engine& engine = *game->engine;
    ISettingsStore& settings = engine.settings();
    auto summary = App::Summarise(engine, game->seed, settings.GetInt("CurrentLevel", 0), 0);
    summary["scene"] = engine.ActiveScene();
    summary["canvas"] = {{"css", {game->canvas.css.x, game->canvas.css.y}},
                         {"pixels", {game->canvas.pixels.x, game->canvas.pixels.y}},
                         {"pixelsPerUnit", game->pixelsPerUnit}};
    summary["screen"] = {engine.screen.x, engine.screen.y};
    summary["settings"] = {{"CurrentLevel", settings.GetInt("CurrentLevel", 0)},
                           {"Coins", settings.GetInt("Coins", 0)},
                           {"NickName", settings.GetString("NickName", "Player")},
                           {"Vibration", settings.GetInt("Vibration", 1)},
                           {"AoeCircles", settings.GetInt("AoeCircles", 0)},
                           {"AoeCirclesPlayer", settings.GetInt("AoeCirclesPlayer", 1)}};
    summary["neutralsAt"] = NeutralPositions(engine);
    summary["fixedStepEnd"] = game->fixed.end;
    const auto targets = TapTargets(engine);
    for (const auto& [key, value] : targets.items()) summary[key] = value;
    text = summary.dump();
    return text.c_str();
}

// The match so far as a replay file (`throng --replay FILE` plays it), for
// the page to offer as a download: see throngDownloadReplay in index.html.
extern "C" EMSCRIPTEN_KEEPALIVE const char* throng_replay() {
    static std::string text;
    if (!game || !game->engine) return "";
    text = game->recorder.Snapshot(App::StateHash(*game->engine));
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
