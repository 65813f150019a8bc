/*
 * Connects the engine to its settings, sound, pointer and recorder, and runs it frame by frame for
 * the front ends. BeginInit comes first, then ContinueInit until it gives a code, the last call
 * ending in FinishInit with the menu loaded; Init does all of it in one call. From then on Tick
 * measures the time and calls Frame, which applies text edits, steps the engine and looks for
 * taps. When recording, edits, frames and taps reach the recorder in the order they are played,
 * and Shutdown ends the recording with a hash of the engine's state.
 */
#include "app/Host.h"

#include <algorithm>
#include <chrono>

#include "app/CrashReport.h"
#include "app/MatchState.h"
#include "content/GameBehaviours.h"
#include "platform/BuiltForSize.h"
#include "platform/Paths.h"
#include "platform/audio/Synth.h"
#include "platform/ui/CanvasItems.h"
#include "platform/ui/Controls.h"

namespace App {

using namespace Platform;

namespace {
// Used where there is no earlier time to measure from: the menu's frame in EnterScene and the
// first Tick.
constexpr float kFirstFrameSeconds = 1.0f / 60.0f;
}

// The data being read, a step at a time.
struct Host::Loading {
    BehaviourRegistry registry;
    Content::DataErrors errors;
    // Optional, because the registry is filled before the loader is made from it; declared last,
    // so it is destroyed before the registry and errors it was given.
    std::optional<Content::DataLoader> loader;
};

THRONG_BUILT_FOR_SIZE_BEGIN

Host::Host() = default;
// Defaulted here, where Loading is a complete type, as the unique_ptr to it needs.
Host::~Host() = default;

// The blocking form: a code other than 0 from BeginInit ends it, and an empty answer from
// ContinueInit means another step.
int Host::Init(const HostOptions& options, TextOut err) {
    if (const int code = BeginInit(options, err)) return code;
    for (;;)
        if (const std::optional<int> code = ContinueInit(err)) return *code;
}

int Host::BeginInit(const HostOptions& options, TextOut err) {
    // Kept for the later steps and every frame. What its pointers lead to stays the caller's and
    // has to last as long as the host uses it.
    options_ = options;
    ISettingsStore* stored = options.settings;
    // The caller's own store comes first, then the settings file, then one in memory.
    if (!stored && options.settingsFile) {
        if (!SettingsFileUsable(*options.settingsFile, err)) return 2;
        file_ = std::make_unique<JsonSettingsStore>(ResolveSettingsPath(*options.settingsFile), err);
        stored = file_.get();
    }
    if (!stored) stored = &memory_;
    // The store beneath the overlay, so that FinishInit can record the plain settings and the
    // level override apart.
    stored_ = stored;
    // --level picks what to play without rewriting the player's progress.
    overlay_ = std::make_unique<SettingsOverlay>(*stored);
    if (options.levelOverride) overlay_->OverrideInt("CurrentLevel", *options.levelOverride);

    EngineServices services{.settings = overlay_.get(),
                            .haptics = options.haptics ? options.haptics : &haptics_,
                            .analytics = options.analytics ? options.analytics : &analytics_,
                            .log = options.log ? options.log : &log_};
    if (options.sound) services.audio = &mixer_;
    IPointerSource* pointer = options.pointer;
    if (!options.drag.empty()) {
        std::string error;
        script_ = ScriptedPointer::Parse(options.drag, &error);
        if (!script_) {
            err << "throng: --drag: " << error << "\n";
            return 2;
        }
        pointer = &*script_;
    }
    // Set after the script, so with both asked for the bot steers.
    if (options.autoplay) pointer = &bot_.emplace(options.seed);
    if (pointer != options.pointer) finger_ = options.pointer;  // still the one that taps
    // The recorder wraps whichever pointer steers, be it the player's, the script's or the bot's.
    services.pointer = options.record ? recorder_.Pointer(pointer) : pointer;
    engine_ = std::make_unique<Engine>(services, options.seed);
    // The engine is made with the bot as its pointer, so the bot can be shown the engine only
    // afterwards.
    if (bot_) bot_->Watch(*engine_);
    engine_->profiler.Enable(options.profile);
    // A framebuffer size wins over a given screen; with neither, the engine keeps the screen it
    // was made with.
    if (options.framebuffer)
        engine_->screen = FitScreen(*options.framebuffer, engine_->canvasReference).screen;
    else if (options.screen)
        engine_->screen = *options.screen;

    loading_ = std::make_unique<Loading>();
    Ecs::RegisterGameBehaviours(loading_->registry);
    // Nothing is read to the end here: the loader fills data_ and the errors as ContinueInit steps
    // it.
    loading_->loader.emplace(*engine_, loading_->registry, options.dataDir, data_, loading_->errors);
    return 0;
}

// Empty means call again; 0 means the menu is loaded; any other value is the exit code. Once a
// code has come back the loading is over, and a further call returns 2.
std::optional<int> Host::ContinueInit(TextOut err) {
    if (!loading_) return 2;  // no BeginInit, or it failed
    if (loading_->loader->Step()) return std::nullopt;
    const bool ok = loading_->loader->Ok();
    if (!ok) ReportDataErrors(loading_->errors, err);
    loading_.reset();
    return ok ? FinishInit(err) : 2;
}

// 0 before there is an engine, the share of steps while loading (3 of 12 gives 0.25), and 1 once
// loading has ended. The floor of 1 keeps the division defined while no steps are known.
float Host::InitProgress() const {
    if (!loading_) return engine_ ? 1.0f : 0.0f;
    const Content::DataLoader& loader = *loading_->loader;
    return static_cast<float>(loader.StepsDone()) / static_cast<float>(std::max<std::size_t>(1, loader.StepsKnown()));
}

int Host::FinishInit(TextOut err) {
    const HostOptions& options = options_;
    if (options.check && !options.check(err)) return 2;
    Content::RegisterScenes(*engine_, data_);
    // Read through the overlay, so an overriding level counts.
    startLevel_ = overlay_->GetInt("CurrentLevel", 0);
    if (options.record) {
        // A store of another kind is recorded as an empty object.
        const auto* json = dynamic_cast<const JsonObjectSettings*>(stored_);
        recorder_.Begin({.source = options.source,
                         .seed = options.seed,
                         .level = startLevel_,
                         .levelOverride = options.levelOverride,
                         .settings = json ? SettingsObject(*json) : nlohmann::json::object(),
                         .screen = engine_->screen,
                         .dt = options.recordDt});
        SetCrashRecorder(&recorder_);
    }
    crashAt_ = TestCrashFrame();
    // SetVisible and SetFocused may have been called before there was an engine to mute; their
    // state is applied now.
    ApplyMute();
    if (options.sound && !options.soundAtGesture) StartSound();
    // Last, when the scenes are registered and the recorder has begun.
    engine_->LoadSceneNow(Content::kMenuScene);
    return 0;
}

// Does its work once; later calls return at once. With soundAtGesture set, FinishInit leaves the
// call to the front end.
void Host::StartSound() {
    if (!options_.sound || soundStarted_ || !engine_) return;
    soundStarted_ = true;
    const auto began = std::chrono::steady_clock::now();
    MakeSounds();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    // A loop asked for before its samples were there starts now.
    if (const auto* heard = dynamic_cast<const RecordingAudio*>(&engine_->audio()); heard && !heard->Music().empty())
        mixer_.PlayMusic(heard->Music());

    std::string why;
    AudioDeviceDesc desc;
    desc.device = options_.audioDevice;
    // No device is no failure: device_ stays null, PumpSound then does nothing, and the reason
    // goes into the log line below.
    device_ = AudioDevice::Open(mixer_, desc, &why);
    std::string text;
    TextOut line(text);
    line << "throng: sound: " << data_.sounds.sounds.size() << " sounds and " << data_.sounds.music.size()
         << " music loops made in " << static_cast<int>(ms + 0.5) << " ms; ";
    if (device_)
        line << "playing on " << device_->Name();
    else
        line << why << ", so no sound: the game plays on in silence";
    engine_->log().Write(text);
}

void Host::MakeSounds() {
    for (const auto& [name, recipe] : data_.sounds.sounds) mixer_.AddSound(name, RenderSound(recipe));
    for (const auto& [name, loop] : data_.sounds.music) mixer_.AddSound(name, RenderMusic(loop));
}

THRONG_BUILT_FOR_SIZE_END

void Host::PumpSound() {
    if (device_) device_->Pump();
}

// Hidden, Frame and Tick return false without stepping the engine. Repeated calls with the same
// value cost nothing, so a loop can call this every turn.
void Host::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    ApplyMute();
}

void Host::SetFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    ApplyMute();
}

void Host::ApplyMute() {
    // Either one is enough to mute: a visible window without focus is silent too.
    if (engine_) engine_->audio().SetMuted(AudioBus::Master, !visible_ || !focused_);
}

THRONG_BUILT_FOR_SIZE_BEGIN

bool Host::ReloadData(std::vector<std::string>& errors) {
    errors.clear();
    Content::DataErrors found;
    {
        // A trial read into an engine and data that are thrown away, so errors in the files leave
        // the running game untouched.
        Engine check;
        Content::GameData checked;
        if (!ReadData(check, options_.dataDir, checked, found)) {
            for (const auto& e : found) errors.push_back(e.ToString());
            return false;
        }
    }
    // Asked before unloading, after which there is no active scene to ask about.
    const bool inGame = engine_->ActiveScene() == Content::kGameScene;
    // The scenes go before the data they were built from is emptied.
    engine_->UnloadEverything();
    data_ = {};
    // Checked a moment ago: only a file changed again since can fail here, and
    // then no scene can be built until the next reload.
    if (!ReadData(*engine_, options_.dataDir, data_, found)) {
        for (const auto& e : found) errors.push_back(e.ToString());
        return false;
    }
    Content::RegisterScenes(*engine_, data_);
    if (soundStarted_) {
        // Nothing may be playing while the samples are made again under their names.
        mixer_.StopAll();
        MakeSounds();
    }
    engine_->LoadSceneNow(Content::kMenuScene);
    // A game in progress starts again from the menu by the same control a player would tap;
    // failing that, the menu stays and the reason is returned as an error.
    if (std::string why; inGame && !EnterScene("game", why)) errors.push_back(why);
    engine_->log().Write("throng: the data in " + options_.dataDir + " was read again");
    return errors.empty();
}

// A scene without an entry control, such as the menu, counts as entered and no frame is run.
bool Host::EnterScene(const std::string& scene, TextOut err) {
    const std::string control(EntryControl(scene));
    if (control.empty()) return true;
    // The menu starts in its first frame; then the control is tapped, as a player would.
    Step(kFirstFrameSeconds);
    if (TapControl(control)) return true;
    err << "throng: the menu shows no control bound to " << control << "; no " << scene << " to show\n";
    return false;
}

THRONG_BUILT_FOR_SIZE_END

void Host::Step(float dt) {
    // Opened before the engine's frame, so the pointer samples taken during it fall under this
    // frame in the recording.
    if (options_.record) recorder_.BeginFrame(dt, engine_->screen);
    engine_->Frame(dt);
    ++frames_;
    // Compared after counting, so a value of 1 means after the first frame.
    if (frames_ == crashAt_) CrashForTest();
    if (onFrame) onFrame(dt);
}

// Edits go in before the step, so this frame already shows them. Taps are looked for after it,
// when engine_->pointer holds this frame's sample, so what they set off is seen by the next frame.
// While hidden the input is dropped.
bool Host::Frame(float dt, const FrameInput& input) {
    if (!visible_) return false;
    for (const TextEdit& edit : input.edits) Edit(edit);
    Step(dt);
    if (options_.tapsFromPointer) {
        // With the bot or a script steering, the player's pointer is sampled here for taps alone.
        const PointerState finger = finger_ ? finger_->Sample(engine_->time.time) : engine_->pointer;
        Vec2 at;
        if (taps_.Update(finger, &at)) TapAt(at);
    }
    return true;
}

// Needs a clock in the options. Readings of 10.00 and then 10.02 give a frame of 0.02 s; the first
// has nothing before it and takes 1/60 s.
bool Host::Tick(const FrameInput& input) {
    if (!visible_) return false;
    const double now = options_.clock();
    const float dt = lastTick_ ? static_cast<float>(now - *lastTick_) : kFirstFrameSeconds;
    lastTick_ = now;
    return Frame(dt, input);
}

THRONG_BUILT_FOR_SIZE_BEGIN

int Host::Shutdown(TextOut err) {
    // With no engine or no recording there is nothing to save, which counts as success.
    if (!engine_ || !options_.record) return 0;
    recorder_.End(StateHash(*engine_));
    return SaveRecording(options_.recordPath, recorder_, err) ? 0 : 1;
}

THRONG_BUILT_FOR_SIZE_END

ObjectRef Host::TapAt(Vec2 pixel) {
    // Recorded whether or not it hits anything, unlike TapControl, which records only a control it
    // found.
    const ObjectRef hit = Platform::TapAt(*engine_, pixel);
    if (options_.record) recorder_.Tap(pixel);
    return hit;
}

bool Host::TapControl(std::string_view operation) {
    if (!App::TapControl(*engine_, operation)) return false;
    if (options_.record) recorder_.Control(std::string(operation));
    return true;
}

void Host::Edit(const TextEdit& edit) {
    // With no field in focus the edit is dropped and not recorded, so the recording holds just the
    // edits that reached a field.
    TextFieldControl* field = FocusedTextField(*engine_);
    if (!field) return;
    const bool record = options_.record;
    switch (edit.kind) {
        case TextEdit::Kind::Type:
            field->Type(edit.text);
            if (record) recorder_.Type(edit.text);
            break;
        case TextEdit::Kind::Backspace:
            field->Backspace();
            if (record) recorder_.Backspace();
            break;
        case TextEdit::Kind::SetText:
            field->SetText(edit.text);
            if (record) recorder_.SetText(edit.text);
            break;
        case TextEdit::Kind::Unfocus:
            field->Focus(false);
            if (record) recorder_.Unfocus();
            break;
    }
}

THRONG_BUILT_FOR_SIZE_BEGIN

bool SettingsFileUsable(const std::string& settingsFile, TextOut err) {
    // An empty refusal means the path can be used. It is resolved as in BeginInit, so the path
    // checked is the one opened.
    const std::string refusal = JsonSettingsStore::RefusePath(ResolveSettingsPath(settingsFile));
    if (refusal.empty()) return true;
    err << "throng: " << refusal << "\n";
    return false;
}

// Reads everything in one call, where the host's own start goes step by step. ReloadData and
// LoadData share it.
bool ReadData(Engine& engine, const std::string& dataDir, Content::GameData& data, Content::DataErrors& errors) {
    BehaviourRegistry registry;
    Ecs::RegisterGameBehaviours(registry);
    return Content::LoadGameData(engine, registry, dataDir, data, errors);
}

bool LoadData(Engine& engine, const std::string& dataDir, Content::GameData& data, TextOut err) {
    Content::DataErrors errors;
    if (ReadData(engine, dataDir, data, errors)) return true;
    ReportDataErrors(errors, err);
    return false;
}

void ReportDataErrors(const Content::DataErrors& errors, TextOut err) {
    for (const auto& e : errors) err << e.ToString() << "\n";
    err << "throng: " << errors.size() << (errors.size() == 1 ? " error" : " errors")
        << " in the authored data; nothing was started\n";
}

// Empty for any other name, which EnterScene takes as nothing to tap.
std::string_view EntryControl(std::string_view scene) {
    if (scene == "shop") return "OpenShop";
    if (scene == "settings") return "OpenSettings";
    if (scene == "game") return "StartLevel";
    return {};
}

THRONG_BUILT_FOR_SIZE_END

}  // namespace App
