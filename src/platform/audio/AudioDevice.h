// The machine's sound output: one OpenAL source fed by a Mixer through a few
// short streaming buffers, on the thread that calls Pump (the main thread).
//
// Use: Open it for the game's Mixer once (null, saying why, when the machine
// has no device: play on in silence), then call Pump once a frame: it mixes a
// buffer for each one the device has finished with, queues it again and
// restarts the source if it ran dry (a long frame, a hidden page). The queue
// holds buffers * framesPerBuffer frames (about 93 ms by default), so a frame
// may take that long before the sound stutters. Each time it runs dry within
// half a second of the last Pump (a slow frame, not a hidden page) the queue
// grows by a buffer, up to maxBuffers: the sound a little later, but whole.
// Nothing here waits.
// Desktop: OpenAL Soft (its backends chosen by ALSOFT_DRIVERS); browser:
// emscripten's OpenAL on a Web Audio context, which a page may open only in
// the handler of a tap or a key press (see web/Browser.h).
// Not here: mixing (Mixer), making the sounds (Synth), threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

class Mixer;

struct AudioDeviceDesc {
    std::string device;          // OpenAL's name of the device; empty: the default one
    int buffers = 4;             // in the queue at first
    int maxBuffers = 8;          // grown to, one per time it ran dry
    int framesPerBuffer = 1024;  // stereo frames each, at the mixer's rate
};

class AudioDevice {
public:
    // The default output, or the one `desc.device` names, playing `mixer`'s
    // sample rate in 16-bit stereo; null with the reason in `why` when there is none.
    static std::unique_ptr<AudioDevice> Open(Mixer& mixer, const AudioDeviceDesc& desc, std::string* why);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Refills each buffer the device has played and keeps the source playing.
    void Pump();

    struct Stats {
        std::int64_t buffersMixed = 0;  // including the first fill
        int restarts = 0;               // the source ran dry and was started again
        int buffers = 0;                // in the queue now
    };
    const Stats& stats() const { return stats_; }
    // The device is playing what is queued (false: it ran dry since the last Pump).
    bool Playing() const;
    const std::string& Name() const { return name_; }  // the device's own name

private:
    struct Handles;
    AudioDevice(Mixer& mixer, const AudioDeviceDesc& desc);
    void Fill(unsigned buffer);

    Mixer& mixer_;
    AudioDeviceDesc desc_;
    std::unique_ptr<Handles> al_;
    std::vector<float> mixed_;
    std::vector<std::int16_t> pcm_;
    std::string name_;
    Stats stats_;
    std::chrono::steady_clock::time_point lastPump_;
};

}  // namespace Platform
