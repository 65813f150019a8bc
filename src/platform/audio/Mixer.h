// A software mixer: mono sounds (float samples at the mixer's rate, registered
// by name) played as voices into interleaved stereo, with one music loop on
// its own quieter bus and a limiter on the sum, so a crowded battle is heard
// as its loudest, most important sounds and never clips.
//
// Use: make one Mixer, AddSound each sound once at start-up, then use it as the
// game's IAudio (Play, PlayMusic, SetListener, SetMuted); the device pulls
// Mix(out, frames) whenever it wants more. What holds in a big battle:
//   - at most maxVoices voices; a new sound of higher priority takes the place
//     of the lowest, quietest, oldest one below it; otherwise it is dropped
//   - at most rateLimitCount starts of one sound in rateLimitSeconds (the
//     mixer's own clock: frames mixed), the rest dropped
//   - a positional sound's volume falls with its distance from the listener
//     and it is panned by its side of the listener's right vector, both fixed
//     when it starts
//   - a sound played at a pitch other than 1 is read at that rate, between
//     its samples by linear interpolation, and ends when its read position
//     passes its last sample (pitch 2: an octave up, half as long)
//   - master, music and effects buses, each muted by a smooth fade
//   - a peak limiter (instant attack, smooth release) keeps |out| <= ceiling
// Deterministic (same calls, same samples); Mix neither allocates nor blocks.
// Not here: the device, making the sounds, threads (call it from one thread).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Audio.h"

namespace Platform {

struct MixerConfig {
    int sampleRate = 44100;          // frames per second, of the sounds and the output
    int maxVoices = 32;              // effects at once (the music is apart)
    int rateLimitCount = 12;         // starts of one sound ...
    float rateLimitSeconds = 0.25f;  // ... per this window
    float musicGain = 0.35f;         // the music bus under the effects
    float effectsGain = 1.0f;
    float referenceDistance = 20;  // metres: full volume up to here (the camera stands off the field)
    float rolloff = 1;             // inverse-distance fall-off past the reference
    float maxDistance = 120;       // metres: not heard beyond
    float ceiling = 0.98f;         // the limiter's peak
    float minPitch = 0.125f;       // a play's pitch is kept within these (a bad one plays at 1)
    float maxPitch = 8;
    float releaseSeconds = 0.15f;  // the limiter's recovery time constant
    float fadeSeconds = 0.02f;     // mute and unmute fades
};

class Mixer : public IAudio {
public:
    explicit Mixer(MixerConfig config = {});

    // Mono samples at config.sampleRate; a second sound of a name replaces the
    // first (stop playing first: voices keep its index). Returns its id.
    int AddSound(const std::string& name, std::vector<float> samples);
    int FindSound(std::string_view name) const;  // -1: none

    // IAudio. An unknown name is dropped (and counted).
    void Play(std::string_view sound, const SoundPlay& play = {}) override;
    void PlayMusic(std::string_view music) override;
    void StopMusic() override;
    // Every voice and the music end at once: before the sounds are made anew.
    void StopAll();
    void SetMuted(AudioBus bus, bool muted) override;
    void SetListener(Vec3 position, Vec3 right) override;

    // Starts a voice; false if dropped (unknown, rate-limited, no voice free).
    bool Start(int sound, const SoundPlay& play);

    // Renders frames of interleaved stereo (left, right) into out.
    void Mix(float* stereoOut, int frames);

    struct Stats {
        int started = 0;
        int stolen = 0;       // voices ended early for a more important one
        int dropped = 0;      // no voice free of lower priority
        int rateLimited = 0;  // too many starts of one sound
        int unknown = 0;      // no sound of that name
    };
    const Stats& stats() const { return stats_; }
    int ActiveVoices() const { return static_cast<int>(voices_.size()); }
    const MixerConfig& config() const { return config_; }
    // The limiter's gain now: 1 when the sum is under the ceiling.
    float LimiterGain() const { return limiter_; }

private:
    static constexpr int kFractionBits = 32;
    static constexpr std::uint64_t kOneSample = std::uint64_t{1} << kFractionBits;

    struct Sound {
        std::string name;
        std::vector<float> samples;
        std::vector<std::int64_t> recentStarts;  // a ring of rateLimitCount start times, in frames
        int nextStart = 0;
    };
    struct Voice {
        int sound = 0;
        // Read position and samples read per frame (the pitch), in samples
        // with 32 bits of fraction, so the end is found exactly.
        std::uint64_t position = 0;
        std::uint64_t step = kOneSample;
        float left = 0, right = 0;  // gains
        float loudness = 0;         // the larger gain, for choosing whom to steal
        SoundPriority priority = SoundPriority::World;
        std::uint64_t serial = 0;  // start order
    };
    struct Bus {
        bool muted = false;
        float gain = 1;  // now, fading towards muted ? 0 : 1
    };

    static constexpr int kBlock = 256;  // frames mixed at a time

    void MixBlock(float* out, int frames);
    float FadeStep(Bus& bus, int frames) const;

    MixerConfig config_;
    std::vector<Sound> sounds_;
    std::map<std::string, int, std::less<>> byName_;
    std::vector<Voice> voices_;  // capacity maxVoices, reserved
    int music_ = -1;
    std::int64_t musicPosition_ = 0;
    Bus buses_[3];  // by AudioBus
    Vec3 listener_{0, 0, 0};
    Vec3 right_{1, 0, 0};
    std::int64_t clock_ = 0;  // frames mixed
    std::uint64_t serial_ = 0;
    float limiter_ = 1;
    float releaseCoefficient_ = 0;
    float effects_[2 * kBlock] = {};
    float musicMix_[2 * kBlock] = {};
    Stats stats_;
};

}  // namespace Platform
