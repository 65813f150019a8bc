// The one host every front end plays the game through. It owns the engine,
// the services the engine talks to (settings, haptics, analytics, log, the
// pointer that steers), the authored data loaded with the game's behaviours,
// the match's recording (what --record writes and a crash report holds) and
// whether anybody can see the game. A front end is an adapter around it: it
// hands the host its clock, its pointer, its surface (the size of what it
// draws on; drawing the engine's scene stays the adapter's) and its platform
// services, then
//
//   Host host;
//   if (const int code = host.Init(options, err)) return code;  // bad settings or data: 2, said on err
//   host.EnterScene("game", err);                                // optional: through the menu's own control
//   while (playing) {
//       host.SetVisible(...);                                    // a window minimised, a page hidden
//       if (!host.Tick()) continue;                              // or Frame(dt) for fixed frame times
//       ... draw host.engine() ...
//   }
//   return host.Shutdown(err);                                   // ends and writes the recording
//
// While the host is not visible it runs no frames, as a phone does with an app
// in the background: the game's time scale stays as it is and nothing pauses
// the game itself; the first frame afterwards counts the whole gap, which the
// engine cuts to its longest frame (0.1 s) like any long frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/AutoplayBot.h"
#include "app/Replay.h"
#include "content/GameData.h"
#include "platform/Analytics.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Mixer.h"
#include "platform/PointerInput.h"
#include "platform/SettingsStore.h"
#include "platform/TextOut.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Picking.h"

namespace App {

// What an adapter hands the host. Every pointer it gives must outlive the host.
struct HostOptions {
    std::string source = "headless";  // the recording's "source": headless, desktop or browser
    std::string dataDir;
    std::uint64_t seed = 1;

    // Settings: the adapter's own store; else, with settingsFile set, the JSON
    // file there (--settings, resolved as ResolveSettingsPath does; "" for the
    // default); else an empty store in memory.
    Platform::ISettingsStore* settings = nullptr;
    std::optional<std::string> settingsFile;
    std::optional<int> levelOverride;  // --level: read as "CurrentLevel" until the game writes it

    // Platform services; null: the host's own (kept in memory; the log on stderr).
    Platform::IHaptics* haptics = nullptr;
    Platform::IAnalytics* analytics = nullptr;
    Platform::ILog* log = nullptr;
    // The player's finger or mouse; null: never pressed. The autoplay bot or
    // a scripted pointer (--drag) steers in its place when asked for.
    Platform::IPointerSource* pointer = nullptr;
    bool autoplay = false;
    std::string drag;
    // Time the engine's frame steps and the pipeline's systems from the first frame.
    bool profile = false;

    // Sound heard through the machine's device (a window, a page): the host
    // makes every sound and music loop of the data into its mixer, which is
    // the engine's audio, and opens the device. Off (headless runs, pictures,
    // replays, tests), the sounds the game asks for are counted and never made.
    bool sound = false;
    // With sound: not in Init but at the first StartSound, which a page calls
    // in the handler of the first tap or key press (browsers allow no sound before).
    bool soundAtGesture = false;
    std::string audioDevice;  // OpenAL's name of the device to open; empty: the default one

    // The surface: the engine's screen is fitted to a framebuffer of this size
    // (see FitScreen), or set to `screen`; with neither it is the reference screen.
    std::optional<Platform::Vec2> framebuffer;
    std::optional<Platform::Vec2> screen;
    // A tap of `pointer` (a press and release that barely moves) taps what is
    // under it, after each frame: a window's or a page's player.
    bool tapsFromPointer = false;
    // Seconds from any fixed start, for Tick.
    std::function<double()> clock;

    // Keep a recording of the match (a crash report holds it), written by Shutdown to recordPath when set.
    bool record = false;
    std::string recordPath;
    float recordDt = 1.0f / 60.0f;  // the frame time most frames take

    // After the data loaded and before anything starts: what else the adapter
    // needs (a window's font); false, having said why on err, stops with 2.
    std::function<bool(Platform::TextOut)> check;
};

// A change to the focused text field, as a keyboard makes it.
struct TextEdit {
    enum class Kind { Type, Backspace, SetText, Unfocus };
    Kind kind = Kind::Type;
    std::string text;  // Type and SetText
};

// What an adapter gathered for a frame.
struct FrameInput {
    std::vector<TextEdit> edits;  // to the focused text field before the frame, in order
};

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Wires the services, builds the engine, loads the data with the game's
    // behaviours and builds the menu. Returns 0, or 2 having said why on `err`
    // (a settings path no file can be kept at, a bad --drag script, bad
    // authored data with every error listed, a failed check). `err` also takes
    // the settings file's later complaints, so it must outlive the host.
    int Init(const HostOptions& options, Platform::TextOut err);
    // Init in steps, for a front end that must not hold the screen for long
    // (a page shows its loading screen in between): BeginInit does all that
    // comes before the data (0, or 2 said on `err`), then each ContinueInit
    // reads one part of the data (a file, a check across files): nothing while
    // more is to come, then what Init returns, having built the menu. Init is
    // the two run to the end.
    int BeginInit(const HostOptions& options, Platform::TextOut err);
    std::optional<int> ContinueInit(Platform::TextOut err);
    // Of the data's steps known so far, the share done: 0 to 1.
    float InitProgress() const;

    // The menu's first frame and a tap on the control that leads to `scene`
    // (see EntryControl), as a player reaches it; nothing for the menu. False,
    // saying so on `err`, when the menu shows no such control.
    bool EnterScene(const std::string& scene, Platform::TextOut err);

    // One engine frame of `dt` seconds, with what the adapter gathered; false,
    // running nothing, while the game is not visible.
    bool Frame(float dt, const FrameInput& input = {});
    // Frame with the time since the last one by the options' clock, which it
    // needs (the first counts 1/60 s); the gap while not visible is counted
    // too, and cut by the engine.
    bool Tick(const FrameInput& input = {});

    // Nobody can see the game (false) or somebody can again (true). Sound is
    // muted while nobody can see the game or its window is not in focus.
    void SetVisible(bool visible);
    bool Visible() const { return visible_; }
    void SetFocused(bool focused);
    bool SoundMuted() const { return !visible_ || !focused_; }

    // With the options' sound: makes the sounds into the mixer and opens the
    // device, the first time only (Init does it unless soundAtGesture). With
    // no device the game plays on in silence, and the log says so once.
    void StartSound();
    // Once a frame, hidden or not: keeps the device fed (nothing without one).
    void PumpSound();
    bool SoundStarted() const { return soundStarted_; }
    const Platform::Mixer& mixer() const { return mixer_; }
    const Platform::AudioDevice* audioDevice() const { return device_.get(); }

    // F5 in a window: the data folder read again. The whole of it is checked
    // first, in an engine of its own: with any error nothing changes, the game
    // goes on with the data it had, and `errors` gets every error (file:
    // /pointer: reason). Otherwise everything is rebuilt from the new data (the
    // sounds too, once they were made) and the scene that was showing starts
    // again, the game through the menu's start control as a player reaches it.
    bool ReloadData(std::vector<std::string>& errors);

    // Ends the recording at the state reached and writes it when asked to.
    // Returns 0, or 1 when it cannot be written (said on `err`).
    int Shutdown(Platform::TextOut err);

    // What a player does between frames, recorded as they happen.
    Platform::ObjectRef TapAt(Platform::Vec2 pixel);  // the tap at a screen pixel
    bool TapControl(std::string_view operation);      // the first shown control bound to it; false: none
    void Edit(const TextEdit& edit);                  // to the focused text field, if any

    // The one place a look at every frame belongs (a profile, an overlay):
    // called after each engine frame, before the adapter draws it.
    std::function<void(float dt)> onFrame;

    Platform::Engine& engine() { return *engine_; }
    // What the engine reads: the stored settings with the level override on top.
    Platform::ISettingsStore& settings() { return engine_->settings(); }
    const Content::GameData& data() const { return data_; }
    MatchRecorder& recorder() { return recorder_; }
    // "CurrentLevel" as the match started: the level played first.
    int StartLevel() const { return startLevel_; }
    // Engine frames run through the host.
    std::int64_t Frames() const { return frames_; }

private:
    void Step(float dt);
    void ApplyMute();
    void MakeSounds();                      // every effect and loop of the data into the mixer
    int FinishInit(Platform::TextOut err);  // after the data: the scenes, the recording, the sound and the menu

    HostOptions options_;
    std::unique_ptr<Platform::JsonSettingsStore> file_;
    Platform::MemorySettingsStore memory_;
    Platform::ISettingsStore* stored_ = nullptr;  // the adapter's, the file or the one in memory
    std::unique_ptr<Platform::SettingsOverlay> overlay_;
    Platform::RecordingHaptics haptics_;
    Platform::RecordingAnalytics analytics_;
    Platform::StderrLog log_;
    Platform::Mixer mixer_;  // the engine's audio when the options ask for sound
    std::unique_ptr<Platform::AudioDevice> device_;
    std::optional<Platform::ScriptedPointer> script_;
    std::optional<AutoplayBot> bot_;
    Platform::IPointerSource* finger_ = nullptr;  // the adapter's pointer when something else steers: taps alone
    MatchRecorder recorder_;
    std::unique_ptr<Platform::Engine> engine_;
    Content::GameData data_;
    struct Loading;
    std::unique_ptr<Loading> loading_;  // between BeginInit and the end of ContinueInit
    Platform::TapGesture taps_;
    int startLevel_ = 0;
    std::int64_t frames_ = 0;
    std::int64_t crashAt_ = 0;
    std::optional<double> lastTick_;
    bool visible_ = true;
    bool focused_ = true;
    bool soundStarted_ = false;
};

// Whether a settings file can be kept at `settingsFile` (resolved as
// ResolveSettingsPath does), saying why not on `err`: a window checks it
// before it opens, Init again.
bool SettingsFileUsable(const std::string& settingsFile, Platform::TextOut err);

// Loads the authored data with the game's behaviours into the engine; false,
// with every problem in `errors`, when it cannot.
bool ReadData(Platform::Engine& engine, const std::string& dataDir, Content::GameData& data,
              Content::DataErrors& errors);
// ReadData, listing every error on `err` with a count.
bool LoadData(Platform::Engine& engine, const std::string& dataDir, Content::GameData& data, Platform::TextOut err);
// Lists the errors of the authored data on `err`, with their count.
void ReportDataErrors(const Content::DataErrors& errors, Platform::TextOut err);

// The menu control a player taps to reach `scene` from the main screen:
// "OpenShop" for "shop", "OpenSettings" for "settings", "StartLevel" for
// "game"; empty for "menu" (and for names of no screen).
std::string_view EntryControl(std::string_view scene);

}  // namespace App
