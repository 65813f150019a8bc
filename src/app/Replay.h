// Recording a match and playing it back: what the engine read each frame (the
// frame time, the pointer sample, the screen, the taps and typed text around the
// frame), with the seed, level and settings it started from, so a match can be
// played again headless to the same state hash. The file format is in
// docs/replay-format.md.
//
// Use: make a MatchRecorder, Begin it, hand the engine recorder.Pointer(inner)
// as its pointer, call BeginFrame(dt) before every Engine::Frame and the action
// calls (Tap, Control, ...) where the runner does them; End and Text give the
// file. The host (app/Host.h) does all of this for every front end that asks
// for a recording. RunReplay reads one back and plays it through a host.
//
// The recording is kept in fixed chunks that are never moved, so a crash
// handler can write it out with write(2) while the program is falling over.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "app/Version.h"
#include "platform/PointerInput.h"
#include "platform/JsonSettingsStore.h"
#include "platform/TextOut.h"

namespace App {

inline constexpr int kReplayVersion = 1;
// A replay file (or the replay part of a crash file) is at most this long:
// about 900,000 frames, four hours at 60 frames a second.
inline constexpr std::size_t kMaxReplayBytes = 64u << 20;

// A crash report opens with this line, and its replay follows the marker line.
inline constexpr std::string_view kCrashFirstLine = "throng crash report";
inline constexpr std::string_view kCrashReplayMarker = "--- replay so far (throng --replay plays this file) ---";

// Text appended in place, in chunks that never move once written, so another
// reader (a signal handler) can walk the first Size() bytes at any time.
class StableText {
public:
    StableText() = default;
    ~StableText();
    StableText(const StableText&) = delete;
    StableText& operator=(const StableText&) = delete;

    // False (and nothing appended) when the text would pass kMaxReplayBytes.
    bool Append(std::string_view bytes);
    std::size_t Size() const { return size_.load(std::memory_order_acquire); }
    std::string Copy() const;
    // Writes the first Size() bytes to fd with write(2) alone: async-signal-safe.
    void WriteTo(int fd) const;

private:
    static constexpr std::size_t kChunk = 64u << 10;
    std::array<char*, kMaxReplayBytes / kChunk> chunks_{};
    std::atomic<std::size_t> size_{0};
};

class MatchRecorder {
public:
    struct Start {
        std::string source;  // "headless", "desktop" or "browser"
        std::uint64_t seed = 1;
        int level = 0;                     // the level played first ("CurrentLevel" as the engine read it)
        std::optional<int> levelOverride;  // --level: read as "CurrentLevel" until the game writes it
        nlohmann::json settings = nlohmann::json::object();  // the stored settings object
        Platform::Vec2 screen{1080, 1920};
        float dt = 1.0f / 60.0f;  // frames without a "dt" of their own take this
    };

    MatchRecorder();
    ~MatchRecorder();
    MatchRecorder(const MatchRecorder&) = delete;
    MatchRecorder& operator=(const MatchRecorder&) = delete;

    void Begin(const Start& start);
    // A pointer source that hands on what `inner` reports (nothing pressed when
    // null) and records each sample. Lives as long as the recorder.
    Platform::IPointerSource* Pointer(Platform::IPointerSource* inner);

    // Before each Engine::Frame, with the frame time passed to it and the
    // screen the engine has then.
    void BeginFrame(float dt, Platform::Vec2 screen);
    // Between frames, in the order the runner does them.
    void Tap(Platform::Vec2 pixel);              // TapAt at a screen pixel
    void Control(const std::string& operation);  // the first shown control bound to it tapped
    void Type(const std::string& text);          // typed into the focused text field
    void Backspace();
    void SetText(const std::string& text);  // the focused field's text set whole
    void Unfocus();                         // the focused field left

    // Closes the recording with the frames played and the state hash reached.
    void End(std::uint64_t stateHash);
    // The recording so far closed as End would close it now, leaving the
    // recorder open: a replay file of the match up to here.
    std::string Snapshot(std::uint64_t stateHash) const;
    // The recording so far (a file once End has been called).
    std::string Text() const { return text_.Copy(); }
    const StableText& Stable() const { return text_; }
    std::int64_t Frames() const { return frames_; }
    bool Full() const { return full_; }

private:
    class RecordingPointer;
    void Action(nlohmann::ordered_json action);
    void Sampled(const Platform::PointerState& state);
    void Put(const nlohmann::ordered_json& line);
    void PutText(const std::string& text, bool endLine);
    nlohmann::ordered_json EndLine(std::uint64_t stateHash) const;

    // What a frame's line is made of when it holds no actions; equal ones give
    // equal lines, so a frame like the last is written from the kept text.
    struct FrameKey {
        bool down = false, held = false;
        std::uint32_t x = 0, y = 0, dt = 0;  // the floats' bits
        bool operator==(const FrameKey&) const = default;
    };

    StableText text_;
    std::unique_ptr<RecordingPointer> pointer_;
    nlohmann::ordered_json actions_ = nlohmann::ordered_json::array();  // since the last frame
    Platform::Vec2 screen_{1080, 1920};                                 // as last recorded
    float dt_ = 0;                                                      // of the frame begun
    float defaultDt_ = 1.0f / 60.0f;
    bool frameOpen_ = false;  // BeginFrame seen, sample not yet
    bool full_ = false;
    bool ended_ = false;
    std::int64_t frames_ = 0;
    FrameKey lastKey_;
    std::string lastLine_;  // the last frame line without actions, "" before one
};

// The recorder a crash report writes out, if any (set by the runners).
void SetCrashRecorder(const MatchRecorder* recorder);
const MatchRecorder* CrashRecorder();

// The settings object of a store, as a recording keeps it.
nlohmann::json SettingsObject(const Platform::JsonObjectSettings& store);

// Plays the replay in options.replayPath headless with options.dataDir and
// prints the summary on `out`. Exit 0 when the state hash is the recorded one
// (or the recording has none: a crash file), 1 when it differs, 2 when the file
// is refused (named, with the line and the reason, on `err`).
int RunReplay(const Options& options, std::ostream& out, std::ostream& err);

// Writes the recording to `path` (--record) unless it is empty; false (said
// on `err`) when it cannot be written.
bool SaveRecording(const std::string& path, const MatchRecorder& recorder, Platform::TextOut err);

}  // namespace App
