// Where a frame's time goes: named zones timed with a steady clock, folded
// frame by frame into the mean and the most microseconds per frame, how often
// each ran, and its share of the frame.
//
// The engine owns one (`Engine::profiler`), off until someone calls Enable.
// While it is on, `Engine::Frame` times each of its steps (the zones of the
// Step group, registered in the frame's order on the first frame timed) and
// the system pipeline bound to that engine times each member's Run (the System
// group, in pipeline order, registered on its first timed run); the frame's
// end folds what each zone took in that frame into its figures. Read the
// figures between frames: Frames, FrameMeanUs, FrameMaxUs, Zones, MeanUs,
// Share. Reset starts the figures over and keeps the zones and their order.
// While it is off a timed place costs one test of a flag: no clock is read
// and nothing is written.
//
// It does not decide what to show or where: the app turns the figures into a
// summary block or an overlay. Nothing in the simulation may read it, so
// profiling on or off plays the same match.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

enum class ProfileGroup { Step, System };

struct ProfileZone {
    std::string name;
    ProfileGroup group = ProfileGroup::Step;
    std::uint64_t calls = 0;  // times timed
    double totalUs = 0;       // over every frame folded
    double maxUs = 0;         // the most in one frame
    double frameUs = 0;       // in the frame now being timed
};

class Profiler {
public:
    using Clock = std::chrono::steady_clock;

    bool On() const { return on_; }
    void Enable(bool on) { on_ = on; }
    // The figures start over; the zones stay, in their order.
    void Reset();

    // The zone of this name in this group, made (at the end) when new. Ids stay
    // valid for the profiler's life.
    int Zone(ProfileGroup group, std::string_view name);
    void Add(int zone, Clock::duration took) {
        ProfileZone& z = zones_[static_cast<std::size_t>(zone)];
        z.frameUs += std::chrono::duration<double, std::micro>(took).count();
        ++z.calls;
    }
    // One frame timed from first to last: every zone's time in it is folded.
    void EndFrame(Clock::duration frame);

    std::uint64_t Frames() const { return frames_; }
    double FrameMeanUs() const { return frames_ ? frameTotalUs_ / static_cast<double>(frames_) : 0; }
    double FrameMaxUs() const { return frameMaxUs_; }
    const std::vector<ProfileZone>& Zones() const { return zones_; }
    double MeanUs(const ProfileZone& z) const { return frames_ ? z.totalUs / static_cast<double>(frames_) : 0; }
    // 0..1 of all the frames' time.
    double Share(const ProfileZone& z) const { return frameTotalUs_ > 0 ? z.totalUs / frameTotalUs_ : 0; }

private:
    bool on_ = false;
    std::vector<ProfileZone> zones_;
    std::uint64_t frames_ = 0;
    double frameTotalUs_ = 0;
    double frameMaxUs_ = 0;
};

// Times consecutive stretches of one pass: each Lap charges the time since the
// last one (or since the start) to a zone. Decides once, at the start, whether
// it times at all, so the pass is either timed whole or not at all.
class ProfileLaps {
public:
    explicit ProfileLaps(Profiler& profiler) : profiler_(profiler), on_(profiler.On()) {
        if (on_) start_ = last_ = Profiler::Clock::now();
    }
    bool On() const { return on_; }
    void Lap(int zone) {
        if (!on_) return;
        const auto now = Profiler::Clock::now();
        profiler_.Add(zone, now - last_);
        last_ = now;
    }
    // Ends a whole frame: its length since the start is folded with its zones.
    void EndFrame() {
        if (on_) profiler_.EndFrame(Profiler::Clock::now() - start_);
    }

private:
    Profiler& profiler_;
    bool on_;
    Profiler::Clock::time_point start_{}, last_{};
};

}  // namespace Platform
