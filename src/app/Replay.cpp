/*
 * Records a match as lines of JSON and plays such a recording back to check that it ends in the
 * same state. While recording, BeginFrame opens a frame, the wrapped pointer's Sample closes it
 * with one line, and End adds the closing line with the state hash. Playing back goes through
 * ReadBounded and ParseReplay to RunReplay, which applies a frame's actions, sets its pointer and
 * runs it, frame by frame. Begin must come before the first frame, since it writes the header and
 * sets the defaults that frame lines are shortened against. A field or action added to the writing
 * half needs its match in the reading half.
 */
#include "app/Replay.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include <unistd.h>

#include "platform/Analytics.h"
#include "platform/AnalyticsEvent.h"
#include "platform/Files.h"
#include "app/Host.h"
#include "app/MatchState.h"
#include "platform/BuiltForSize.h"
#include "platform/SettingsStore.h"

namespace App {

using namespace Platform;
using json = nlohmann::ordered_json;

// ---- StableText ------------------------------------------------------------

StableText::~StableText() {
    for (char* chunk : chunks_) delete[] chunk;
}

// Meant for one appending thread: the size is read relaxed because nobody else changes it. It
// never passes kMaxReplayBytes, so the subtraction below can't wrap, and text that doesn't fit is
// refused whole, before a byte is copied.
bool StableText::Append(std::string_view bytes) {
    std::size_t size = size_.load(std::memory_order_relaxed);
    if (bytes.size() > kMaxReplayBytes - size) return false;
    while (!bytes.empty()) {
        // With chunks of 100 bytes and 250 in use, index is 2 and offset 50, so this round copies
        // at most 50 bytes and the next one starts chunk 3. A chunk stays where it was allocated
        // until the destructor, so bytes already published never move under a reader.
        const std::size_t index = size / kChunk, offset = size % kChunk;
        if (!chunks_[index]) chunks_[index] = new char[kChunk];
        const std::size_t n = std::min(bytes.size(), kChunk - offset);
        std::memcpy(chunks_[index] + offset, bytes.data(), n);
        bytes.remove_prefix(n);
        size += n;
    }
    // Published after the bytes are in place: a reader never sees a half line.
    size_.store(size, std::memory_order_release);
    return true;
}

std::string StableText::Copy() const {
    // The size is taken once: what is appended during the copy is left out, and the chunks read
    // are those filled before that size was published.
    const std::size_t size = Size();
    std::string out;
    out.reserve(size);
    for (std::size_t at = 0; at < size; at += kChunk) out.append(chunks_[at / kChunk], std::min(kChunk, size - at));
    return out;
}

// Goes straight from the chunks to the descriptor without building a string, so this loop needs no
// heap memory.
void StableText::WriteTo(int fd) const {
    const std::size_t size = Size();
    for (std::size_t at = 0; at < size; at += kChunk) {
        const char* p = chunks_[at / kChunk];
        std::size_t left = std::min(kChunk, size - at);
        while (left > 0) {
            // write may take only part of the bytes, hence the inner loop. On an error or no
            // progress it gives up without a word, and the output ends there.
            const ssize_t n = ::write(fd, p, left);
            if (n <= 0) return;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
}

// ---- MatchRecorder -----------------------------------------------------------

class MatchRecorder::RecordingPointer : public IPointerSource {
public:
    // Stands between the engine and the real pointer. `inner` is not owned and must outlive this
    // object; when null, each sample is a default PointerState.
    RecordingPointer(MatchRecorder& recorder, IPointerSource* inner) : recorder_(recorder), inner_(inner) {}
    PointerState Sample(double time) override {
        const PointerState state = inner_ ? inner_->Sample(time) : PointerState{};
        // Recorded before the engine gets the sample, so the line is stored before the frame acts
        // on it.
        recorder_.Sampled(state);
        return state;
    }

private:
    MatchRecorder& recorder_;
    IPointerSource* inner_;
};

namespace {

json Pair(Vec2 v) { return json::array({v.x, v.y}); }

// A float's bits: equal bits print alike (the WebAssembly library has no std::bit_cast).
std::uint32_t Bits(float f) {
    // Compared as bits because 0.0f == -0.0f although the two print differently, and because a NaN
    // never equals itself.
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace

MatchRecorder::MatchRecorder() = default;

MatchRecorder::~MatchRecorder() {
    // Only its own registration is withdrawn: a crash after this must not read freed chunks, and
    // another recorder registered since must stay.
    if (CrashRecorder() == this) SetCrashRecorder(nullptr);
}

THRONG_BUILT_FOR_SIZE_BEGIN

void MatchRecorder::Begin(const Start& start) {
    json header = {{"throng", "replay"},
                   {"version", kReplayVersion},
                   {"build", BuildDescription()},
                   {"source", start.source},
                   {"seed", start.seed},
                   {"level", start.level},
                   {"settings", json(start.settings)},  // converted, not parsed: no second JSON parser to download
                   {"screen", Pair(start.screen)},
                   {"dt", start.dt}};
    // Left out when there is none, which ReadHeader takes as no override.
    if (start.levelOverride) header["levelOverride"] = *start.levelOverride;
    // The header's screen and dt become what later frames are compared with: BeginFrame records a
    // screen only when it changes, and Sampled a dt only when it differs from this one.
    screen_ = start.screen;
    defaultDt_ = start.dt;
    // The kept line was built against the old default dt, so it can't be used under a new header.
    lastLine_.clear();
    Put(header);
}

THRONG_BUILT_FOR_SIZE_END

IPointerSource* MatchRecorder::Pointer(IPointerSource* inner) {
    // The recorder owns the wrapper. The returned pointer lasts until the recorder goes or this is
    // called again, which destroys the wrapper before it.
    pointer_ = std::make_unique<RecordingPointer>(*this, inner);
    return pointer_.get();
}

void MatchRecorder::BeginFrame(float dt, Vec2 screen) {
    // Must run before anything below: the unfinished frame has to be written with its own dt_, and
    // the screen action that follows belongs to the new frame.
    if (frameOpen_) Sampled(PointerState{});  // a frame the pointer was not asked about
    if (screen.x != screen_.x || screen.y != screen_.y) Action({"screen", screen.x, screen.y});
    screen_ = screen;
    dt_ = dt;
    frameOpen_ = true;
}

void MatchRecorder::Tap(Vec2 pixel) { Action({"tap", pixel.x, pixel.y}); }
void MatchRecorder::Control(const std::string& operation) { Action({"control", operation}); }
void MatchRecorder::Type(const std::string& text) { Action({"type", text}); }
void MatchRecorder::Backspace() { Action({"backspace"}); }
void MatchRecorder::SetText(const std::string& text) { Action({"settext", text}); }
void MatchRecorder::Unfocus() { Action({"unfocus"}); }

// Actions wait here until the next line is written, a frame's or the end line's, in the order they
// came. Each is an array with its name first, such as ["tap", 540, 960], the form ReadActions
// takes apart.
void MatchRecorder::Action(json action) {
    if (!ended_) actions_.push_back(std::move(action));
}

// The line of a frame is written as soon as its pointer is sampled (the start
// of Engine::Frame), so a crash in the frame still finds it in the recording.
void MatchRecorder::Sampled(const PointerState& state) {
    // A second sample in one frame is ignored, so a frame gives one line however often the pointer
    // is asked.
    if (!frameOpen_ || ended_) return;
    frameOpen_ = false;
    ++frames_;
    // Most frames repeat the last one (a finger held still, or none): building
    // and printing the line again would cost more than the frame under Node.
    const FrameKey key{state.downThisFrame, state.held, Bits(state.position.x), Bits(state.position.y), Bits(dt_)};
    const bool plain = actions_.empty();
    // The kept line can be reused because without actions a line depends on nothing but the key
    // and the header's dt. A frame with actions neither uses nor replaces it, so the next plain
    // frame may still match it.
    if (plain && key == lastKey_ && !lastLine_.empty()) {
        PutText(lastLine_, false);
        return;
    }
    json line = {
        {"p", json::array({state.downThisFrame ? 1 : 0, state.held ? 1 : 0, state.position.x, state.position.y})}};
    if (dt_ != defaultDt_) line["dt"] = dt_;
    // The pending actions move into this line and leave an empty array behind, so none is written
    // twice.
    if (!plain) line["a"] = std::exchange(actions_, json::array());
    // Typed text may hold bytes that are not valid UTF-8; dump would throw on them by default,
    // while `replace` writes a substitution character instead.
    std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    PutText(text, false);
    if (plain) {
        lastKey_ = key;
        lastLine_ = std::move(text);
    }
}

THRONG_BUILT_FOR_SIZE_BEGIN

json MatchRecorder::EndLine(std::uint64_t stateHash) const {
    // Sixteen hex digits and the closing zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(stateHash));
    json end = {{"frames", frames_}};
    // A recording cut short by its size limit cannot promise where it ends.
    if (!full_) end["stateHash"] = hex;
    json line = {{"end", end}};
    // Actions made after the last frame have no frame line to go on, so they travel on the end
    // line; RunReplay applies them after its last frame.
    if (!actions_.empty()) line["a"] = actions_;
    return line;
}

// The recording as it would read if it ended now. Nothing is changed, so recording can go on
// afterwards; once ended, the text already has its end line and is returned as it is.
std::string MatchRecorder::Snapshot(std::uint64_t stateHash) const {
    if (ended_) return Text();
    return Text() + EndLine(stateHash).dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

void MatchRecorder::End(std::uint64_t stateHash) {
    if (ended_) return;
    // The open frame is closed first, because Sampled does nothing once ended_ is set and the end
    // line has to count this frame.
    if (frameOpen_) Sampled(PointerState{});
    // Built before the pending actions are cleared, since it copies them. A second End returns
    // above, so there is one end line at most.
    const json line = EndLine(stateHash);
    actions_ = json::array();
    Put(line);
    ended_ = true;
}

THRONG_BUILT_FOR_SIZE_END

void MatchRecorder::Put(const json& line) {
    // Told apart by the key "end", which neither the header nor a frame line has at its top level.
    const bool endLine = line.contains("end");
    if (full_ && !endLine) return;
    PutText(line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n", endLine);
}

void MatchRecorder::PutText(const std::string& text, bool endLine) {
    // Room for the end line is kept, so a full recording still closes.
    constexpr std::size_t kEndRoom = 4096;
    // Once full, it stays full: a later, shorter line might still fit, but writing it would leave
    // a gap in the match.
    if (full_ && !endLine) return;
    if (!endLine && text_.Size() + text.size() + kEndRoom > kMaxReplayBytes) {
        full_ = true;
        --frames_;
        return;
    }
    text_.Append(text);
}

namespace {
// Not owned. Stored with release and loaded with acquire, so whoever reads the pointer also sees
// the recorder as it was when registered.
std::atomic<const MatchRecorder*> crashRecorder{nullptr};
}

THRONG_BUILT_FOR_SIZE_BEGIN

void SetCrashRecorder(const MatchRecorder* recorder) { crashRecorder.store(recorder, std::memory_order_release); }
const MatchRecorder* CrashRecorder() { return crashRecorder.load(std::memory_order_acquire); }

// Gives an object in every case: nothing stored, broken JSON, or JSON of another kind all become
// {}. ReadHeader accepts nothing but an object as "settings".
nlohmann::json SettingsObject(const JsonObjectSettings& store) {
    std::string problem;
    const std::optional<std::string> text = store.StoredText(&problem);
    if (!text) return nlohmann::json::object();
    nlohmann::json value = nlohmann::json::parse(*text, nullptr, false);
    return value.is_object() ? value : nlohmann::json::object();
}

// An empty path means nobody asked for a recording and counts as success. A full recording is only
// a warning and is still written; false means the write itself failed. Call End first, as
// ParseReplay refuses a recording without its end line.
bool SaveRecording(const std::string& path, const MatchRecorder& recorder, TextOut err) {
    if (path.empty()) return true;
    if (recorder.Full())
        err << "throng: --record: the match outgrew " << (kMaxReplayBytes >> 20)
            << " MiB; the recording stops where it filled\n";
    try {
        Files::WriteAtomic(path, recorder.Text());
    } catch (const std::exception& e) {
        err << "throng: --record: " << e.what() << "\n";
        return false;
    }
    return true;
}

// ---- Reading and playing a replay -------------------------------------------------

namespace {

// One thing done between frames. `at` is used by Screen and Tap, `text` by Control, Type and
// SetText; the other two need neither.
struct Action {
    enum class Kind { Screen, Tap, Control, Type, Backspace, SetText, Unfocus } kind;
    Vec2 at{0, 0};
    std::string text;
};

// `before` is applied ahead of the frame, then `pointer` is handed to the engine and the frame
// runs for `dt` seconds.
struct Frame {
    float dt = 0;
    PointerState pointer;
    std::vector<Action> before;
};

// A parsed recording. `stateHash` is empty when the end line has none or there is no end line, and
// then the end of the playback is not compared.
struct Replay {
    std::string source;
    std::uint64_t seed = 1;
    int level = 0;
    std::optional<int> levelOverride;
    json settings;
    Vec2 screen{1080, 1920};
    std::vector<Frame> frames;
    std::vector<Action> after;  // on the end line
    bool ended = false;
    std::optional<std::uint64_t> stateHash;
};

// Why a replay was turned down. Lines count from 1 in the whole file; 0 means that no single line
// is to blame.
struct Refusal {
    std::size_t line;
    std::string reason;
};

// Pixels and screen sizes beyond this are no pointer a screen reports.
constexpr double kMaxCoordinate = 1e7;
// The message in ReadActions spells this number out, so the two have to change together.
constexpr std::size_t kMaxText = 4096;  // typed at once

// The type is tested first because get<double> throws on a value that is not a number.
bool Finite(const json& v, double limit) {
    return v.is_number() && std::isfinite(v.get<double>()) && std::abs(v.get<double>()) <= limit;
}

// A float was widened to double when recorded and printed with enough digits to read back as that
// double, so narrowing gives the very float of the match.
float AsFloat(const json& v) { return static_cast<float>(v.get<double>()); }

// Problems here and in the readers below are thrown as std::string, the type ParseReplay catches
// to add the line number. A bare string literal would slip past that catch, hence the
// std::string(...) around fixed messages.
void ReadActions(const json& list, std::vector<Action>& out) {
    if (!list.is_array()) throw std::string("\"a\" must be an array of actions");
    for (const json& a : list) {
        if (!a.is_array() || a.empty() || !a[0].is_string()) throw std::string("an action must be [\"name\", ...]");
        const std::string name = a[0].get<std::string>();
        Action action{};
        auto point = [&](Action::Kind kind) {
            // The size counts the name too: ["tap", 540, 960] has 3 elements.
            if (a.size() != 3 || !Finite(a[1], kMaxCoordinate) || !Finite(a[2], kMaxCoordinate))
                throw "\"" + name + "\" takes two finite numbers up to 1e7";
            action.kind = kind;
            action.at = Vec2(AsFloat(a[1]), AsFloat(a[2]));
        };
        auto text = [&](Action::Kind kind) {
            if (a.size() != 2 || !a[1].is_string() || a[1].get_ref<const std::string&>().size() > kMaxText)
                throw "\"" + name + "\" takes one string of at most 4096 bytes";
            action.kind = kind;
            action.text = a[1].get<std::string>();
        };
        auto bare = [&](Action::Kind kind) {
            if (a.size() != 1) throw "\"" + name + "\" takes nothing";
            action.kind = kind;
        };
        if (name == "screen") {
            point(Action::Kind::Screen);
            // Only a screen needs positive sizes; a tap may lie anywhere within the limit, below
            // zero as well.
            if (action.at.x < 1 || action.at.y < 1) throw std::string("\"screen\" must be at least 1 x 1");
        } else if (name == "tap")
            point(Action::Kind::Tap);
        else if (name == "control")
            text(Action::Kind::Control);
        else if (name == "type")
            text(Action::Kind::Type);
        else if (name == "settext")
            text(Action::Kind::SetText);
        else if (name == "backspace")
            bare(Action::Kind::Backspace);
        else if (name == "unfocus")
            bare(Action::Kind::Unfocus);
        else
            throw "unknown action \"" + name + "\"";
        out.push_back(std::move(action));
    }
}

// An unknown field is an error rather than skipped, so a recording never plays with part of it
// silently left out.
void CheckKeys(const json& line, std::initializer_list<const char*> known) {
    for (const auto& [key, value] : line.items()) {
        bool ok = false;
        for (const char* k : known) ok = ok || key == k;
        if (!ok) throw "unknown field \"" + key + "\"";
    }
}

void ReadHeader(const json& h, Replay& replay) {
    if (!h.is_object() || h.value("throng", "") != "replay")
        throw std::string("not a replay: the first line must be {\"throng\":\"replay\",...}");
    if (!h.contains("version") || !h["version"].is_number_integer())
        throw std::string("\"version\" must be an integer");
    // Checked before the field names, so a recording of another version is refused for its version
    // and not for some field that version added.
    if (h["version"].get<std::int64_t>() != kReplayVersion)
        throw "version " + h["version"].dump() + " is not one this build plays (it plays version " +
            std::to_string(kReplayVersion) + ")";
    CheckKeys(h,
              {"throng", "version", "build", "source", "seed", "level", "levelOverride", "settings", "screen", "dt"});
    if (!h.contains("seed") || !h["seed"].is_number_unsigned()) throw std::string("\"seed\" must be an integer from 0");
    replay.seed = h["seed"].get<std::uint64_t>();
    // Call only for a key known to be there: looking up a missing key in a const object is not
    // allowed. The range is tested as 64 bits, before the cast to int could cut the value.
    auto level = [&](const char* key) {
        const json& v = h[key];
        if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 2147483647)
            throw std::string("\"") + key + "\" must be an integer from 0 to 2147483647";
        return static_cast<int>(v.get<std::int64_t>());
    };
    if (!h.contains("level")) throw std::string("\"level\" is missing");
    replay.level = level("level");
    if (h.contains("levelOverride")) replay.levelOverride = level("levelOverride");
    if (!h.contains("settings") || !h["settings"].is_object()) throw std::string("\"settings\" must be an object");
    replay.settings = h["settings"];
    if (!h.contains("screen") || !h["screen"].is_array() || h["screen"].size() != 2 ||
        !Finite(h["screen"][0], kMaxCoordinate) || !Finite(h["screen"][1], kMaxCoordinate) ||
        h["screen"][0].get<double>() < 1 || h["screen"][1].get<double>() < 1)
        throw std::string("\"screen\" must be [width, height], each 1 to 1e7");
    replay.screen = Vec2(AsFloat(h["screen"][0]), AsFloat(h["screen"][1]));
    replay.source = h.value("source", "");
}

float ReadDt(const json& v) {
    // Zero is allowed: a frame may pass without game time moving on.
    if (!Finite(v, 1e6) || v.get<double>() < 0) throw std::string("\"dt\" must be a finite number of seconds from 0");
    return AsFloat(v);
}

void ReadFrame(const json& f, float defaultDt, Replay& replay) {
    CheckKeys(f, {"p", "dt", "a"});
    Frame frame;
    frame.dt = f.contains("dt") ? ReadDt(f["dt"]) : defaultDt;
    // A missing "p" becomes null, which the array test below refuses, so each frame line has to
    // carry its pointer.
    const json& p = f.contains("p") ? f["p"] : json();
    if (!p.is_array() || p.size() != 4 || !(p[0] == 0 || p[0] == 1) || !(p[1] == 0 || p[1] == 1) ||
        !Finite(p[2], kMaxCoordinate) || !Finite(p[3], kMaxCoordinate))
        throw std::string("\"p\" must be [pressed 0|1, held 0|1, x, y] with x and y finite, up to 1e7");
    frame.pointer.downThisFrame = p[0] == 1;
    frame.pointer.held = p[1] == 1;
    frame.pointer.position = Vec2(AsFloat(p[2]), AsFloat(p[3]));
    if (f.contains("a")) ReadActions(f["a"], frame.before);
    replay.frames.push_back(std::move(frame));
}

void ReadEnd(const json& line, Replay& replay) {
    CheckKeys(line, {"end", "a"});
    const json& end = line["end"];
    if (!end.is_object()) throw std::string("\"end\" must be an object");
    CheckKeys(end, {"frames", "stateHash"});
    // The count must match the frame lines read so far, which shows up lines lost or added in the
    // middle of the file.
    if (!end.contains("frames") || !end["frames"].is_number_integer() ||
        end["frames"].get<std::int64_t>() != static_cast<std::int64_t>(replay.frames.size()))
        throw "\"frames\" must be the number of frame lines (" + std::to_string(replay.frames.size()) + ")";
    if (end.contains("stateHash")) {
        const json& h = end["stateHash"];
        std::uint64_t value = 0;
        char extra = 0;
        // `extra` catches what follows the number: for "12345678zzzzzzzz" sscanf fills both and
        // returns 2, so the text is refused. Only a number that uses up the text returns 1.
        if (!h.is_string() || h.get_ref<const std::string&>().size() != 16 ||
            std::sscanf(h.get_ref<const std::string&>().c_str(), "%16llx%c",
                        reinterpret_cast<unsigned long long*>(&value), &extra) != 1)
            throw std::string("\"stateHash\" must be 16 hex digits");
        replay.stateHash = value;
    }
    if (line.contains("a")) ReadActions(line["a"], replay.after);
    replay.ended = true;
}

// Parses a replay, or the replay part of a crash report (which may stop without
// its end line: that is where the program fell over).
std::optional<Replay> ParseReplay(std::string_view text, Refusal& refusal) {
    Replay replay;
    std::size_t lineNo = 0;
    bool crashReport = false;
    if (text.substr(0, kCrashFirstLine.size()) == kCrashFirstLine) {
        crashReport = true;
        // The line breaks on both sides make the marker match as a whole line, not as words inside
        // another one.
        const std::string marker = "\n" + std::string(kCrashReplayMarker) + "\n";
        const std::size_t at = text.find(marker);
        if (at == std::string_view::npos) {
            refusal = {0,
                       "a crash report without a replay in it (no \"" + std::string(kCrashReplayMarker) + "\" line)"};
            return std::nullopt;
        }
        lineNo = static_cast<std::size_t>(std::count(text.begin(), text.begin() + at + marker.size(), '\n'));
        text.remove_prefix(at + marker.size());
    }
    // Holds for frames only when the header names no dt of its own.
    float defaultDt = 1.0f / 60.0f;
    bool header = true;
    try {
        while (!text.empty()) {
            ++lineNo;
            const std::size_t nl = text.find('\n');
            if (nl == std::string_view::npos) {
                // In a report the broken line is dropped and the frames before it still play; in a
                // recording it is an error, since the recorder ends its lines with a line break.
                if (crashReport) break;  // the report was cut inside a line
                throw std::string("the last line has no end (the file was cut short)");
            }
            const std::string_view line = text.substr(0, nl);
            text.remove_prefix(nl + 1);
            // In a recording an empty line is not skipped but goes on to the parser, which refuses
            // it.
            if (crashReport && line.empty()) break;  // what follows the replay in a report
            if (replay.ended) throw std::string("a line after the end line");
            // With exceptions off, bad JSON comes back as a discarded value, tested next.
            json value = json::parse(line, nullptr, false);
            if (value.is_discarded()) throw std::string("not a JSON line");
            if (header) {
                ReadHeader(value, replay);
                if (value.contains("dt")) defaultDt = ReadDt(value["dt"]);
                header = false;
            } else if (value.is_object() && value.contains("end")) {
                ReadEnd(value, replay);
            } else {
                if (!value.is_object()) throw std::string("a frame must be a JSON object");
                ReadFrame(value, defaultDt, replay);
            }
        }
        // Also reached by a report cut off before its header was complete.
        if (header) throw std::string("empty: no header line");
        if (!replay.ended && !crashReport)
            throw "no end line after " + std::to_string(replay.frames.size()) + " frames (the file was cut short)";
    } catch (const std::string& reason) {
        refusal = {lineNo, reason};
        return std::nullopt;
    }
    return replay;
}

// Reads the settings a match started from, and never writes them anywhere.
class ReplaySettings : public JsonObjectSettings {
public:
    explicit ReplaySettings(nlohmann::json values) { values_ = std::move(values); }

protected:
    // What the match stores stays in memory, where RunReplay reads the level and coins from it at
    // the end.
    void Persist() override {}
};

// Hands the engine the pointer sample of the frame being played.
class ReplayPointer : public IPointerSource {
public:
    // The time is ignored: RunReplay sets `state` before each frame, so the samples follow the
    // frames and not the clock.
    PointerState Sample(double) override { return state; }
    PointerState state;
};

std::optional<std::string> ReadBounded(const std::filesystem::path& path, std::string& reason) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        reason = "no such file";
        return std::nullopt;
    }
    // Refuses directories, and pipes or devices, where opening or reading might wait without end.
    if (!std::filesystem::is_regular_file(status)) {
        reason = "not a regular file";
        return std::nullopt;
    }
    // A crash report holds a stack and a few lines more than its replay.
    constexpr std::size_t kLimit = kMaxReplayBytes + (1u << 20);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    // One byte more than allowed is asked for: a file of exactly kLimit bytes reads as kLimit and
    // passes, a longer one fills the extra byte and is refused without being read to its end.
    std::string text(kLimit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A shorter file ends the read early, which is normal here; gcount tells how much of the
    // buffer is real.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kLimit) {
        reason = "longer than " + std::to_string(kLimit >> 20) + " MiB";
        return std::nullopt;
    }
    return text;
}

void Apply(Host& host, const Action& a) {
    switch (a.kind) {
        case Action::Kind::Screen: host.engine().screen = a.at; break;
        case Action::Kind::Tap: host.TapAt(a.at); break;
        case Action::Kind::Control:
            // A missing control stops the playback: skipping the tap would play some other match
            // from here on.
            if (!host.TapControl(a.text))
                throw std::runtime_error("the replay taps \"" + a.text + "\", which no control on screen is bound to");
            break;
        case Action::Kind::Type: host.Edit({TextEdit::Kind::Type, a.text}); break;
        case Action::Kind::Backspace: host.Edit({TextEdit::Kind::Backspace, {}}); break;
        case Action::Kind::SetText: host.Edit({TextEdit::Kind::SetText, a.text}); break;
        case Action::Kind::Unfocus: host.Edit({TextEdit::Kind::Unfocus, {}}); break;
    }
}

// Pads to 16 digits, 42 giving 000000000000002a, the same form EndLine writes, so the two can be
// compared by eye.
std::string Hex(std::uint64_t v) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(v));
    return hex;
}

}  // namespace

// Returns 2 when the file can't be read or parsed, Init's own code when the host doesn't start, 1
// when a control is missing or the end state differs, and 0 otherwise. Seed, level and settings
// come from the recording; of the options only the data folder and the replay path are used.
int RunReplay(const Options& options, std::ostream& out, std::ostream& err) {
    const auto wallStart = std::chrono::steady_clock::now();
    std::string reason;
    const auto text = ReadBounded(options.replayPath, reason);
    if (!text) {
        err << "throng: --replay " << options.replayPath << ": " << reason << "\n";
        return 2;
    }
    Refusal refusal;
    const auto replay = ParseReplay(*text, refusal);
    if (!replay) {
        err << "throng: --replay " << options.replayPath << ": line " << refusal.line << ": " << refusal.reason << "\n";
        return 2;
    }

    // Goes through text to turn the ordered JSON of the replay into the plain kind the settings
    // store holds.
    ReplaySettings stored(nlohmann::json::parse(replay->settings.dump()));
    RecordingAnalytics analytics;
    ReplayPointer pointer;
    // Declared after the settings, analytics and pointer it is given, so it is destroyed before
    // them.
    Host host;
    if (const int code = host.Init({.dataDir = options.dataDir,
                                    .seed = replay->seed,
                                    .settings = &stored,
                                    .levelOverride = replay->levelOverride,
                                    .analytics = &analytics,
                                    .pointer = &pointer,
                                    .screen = replay->screen},
                                   err))
        return code;
    ISettingsStore& settings = host.settings();
    // Read before the first frame, as the match may store another level while it plays.
    const int storedBefore = host.StartLevel();
    err << "throng: replaying " << options.replayPath << ": " << replay->frames.size() << " frames of a "
        << (replay->source.empty() ? "recorded" : replay->source) << " match, seed " << replay->seed << ", level "
        << storedBefore << "\n";
    Engine& engine = host.engine();
    try {
        for (const Frame& frame : replay->frames) {
            // The order is that of the recording: actions first, a changed screen among them, then
            // the pointer, then the frame that sees both.
            for (const Action& a : frame.before) Apply(host, a);
            pointer.state = frame.pointer;
            host.Frame(frame.dt);
        }
        for (const Action& a : replay->after) Apply(host, a);
    } catch (const std::runtime_error& e) {
        err << "throng: --replay " << options.replayPath << ": " << e.what() << "\n";
        return 1;
    }

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    auto summary = Summarise(engine, replay->seed, replay->level, wall);
    summary["storedLevelBefore"] = storedBefore;
    summary["storedLevelAfter"] = settings.GetInt("CurrentLevel", 0);
    summary["coins"] = settings.GetInt("Coins", 0);
    auto events = nlohmann::ordered_json::array();
    for (const auto& e : analytics.Events()) events.push_back(nlohmann::ordered_json::parse(ToJson(e).dump()));
    summary["analytics"] = events;
    // Taken after the actions of the end line, since those can still change the state.
    const std::uint64_t hash = StateHash(engine);
    if (replay->stateHash) summary["recordedStateHash"] = Hex(*replay->stateHash);
    // Printed before the hashes are compared, so a playback that differs still leaves its summary
    // to look into.
    out << summary.dump() << "\n" << std::flush;
    // Without a recorded hash, as when the recording filled up or a report stops before its end
    // line, there is nothing to compare and the playback counts as a success.
    if (replay->stateHash && *replay->stateHash != hash) {
        err << "throng: --replay " << options.replayPath << ": the replay ends at stateHash " << Hex(hash)
            << ", the recording at " << Hex(*replay->stateHash)
            << " (other data, another build, or something the recording does not hold)\n";
        return 1;
    }
    return 0;
}

}  // namespace App

THRONG_BUILT_FOR_SIZE_END
