// Sounds and music the game asks for: a short sound by name, from a place in
// the world or from the interface, and one music loop at a time.
//
// Use: give the engine one IAudio (EngineServices::audio); the game calls Play
// on an event, PlayMusic when a scene starts, SetListener each frame with the
// camera, and SetMuted from the settings and on focus loss. Sound never feeds
// back into play. RecordingAudio counts what was played (headless stats,
// tests) and may pass it on; SilentAudio is for a machine with no device.
// Not here: the mixing (audio/Mixer.h), the device, and making the sounds.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/Math.h"

namespace Platform {

// Who a sound is for: when voices run short, a higher one takes the place of
// a lower one. The player's own events come before the rest of the battle.
enum class SoundPriority { Ambient = 0, World = 1, Player = 2, Interface = 3 };

enum class AudioBus { Master, Music, Effects };

struct SoundPlay {
    SoundPriority priority = SoundPriority::World;
    bool positional = false;  // false: the interface's, heard in the middle at full volume
    Vec3 position{0, 0, 0};   // world metres, when positional
    float volume = 1;         // 0..1 before distance and the buses
    float pitch = 1;          // playback rate: 2 an octave up and half as long, 0.5 an octave down
};

class IAudio {
public:
    virtual ~IAudio();
    virtual void Play(std::string_view sound, const SoundPlay& play = {}) = 0;
    // Loops until stopped or replaced by another loop.
    virtual void PlayMusic(std::string_view music) = 0;
    virtual void StopMusic() = 0;
    virtual void SetMuted(AudioBus bus, bool muted) = 0;
    // The camera: where sounds are heard from and which way is right.
    virtual void SetListener(Vec3 position, Vec3 right) = 0;
};

class SilentAudio : public IAudio {
public:
    void Play(std::string_view, const SoundPlay&) override {}
    void PlayMusic(std::string_view) override {}
    void StopMusic() override {}
    void SetMuted(AudioBus, bool) override {}
    void SetListener(Vec3, Vec3) override {}
};

// Counts every sound asked for by name (muted or not), keeps the music and the
// mutes, and passes each call on to a real output if given one.
class RecordingAudio : public IAudio {
public:
    explicit RecordingAudio(IAudio* forward = nullptr) : forward_(forward) {}

    void Play(std::string_view sound, const SoundPlay& play = {}) override;
    void PlayMusic(std::string_view music) override;
    void StopMusic() override;
    void SetMuted(AudioBus bus, bool muted) override;
    void SetListener(Vec3 position, Vec3 right) override;

    // Sound name to the times it was played, in name order.
    const std::map<std::string, int, std::less<>>& Counts() const { return counts_; }
    int Count(std::string_view sound) const;
    const std::string& Music() const { return music_; }  // empty: none
    bool Muted(AudioBus bus) const { return muted_[static_cast<int>(bus)]; }
    void Clear() { counts_.clear(); }

private:
    IAudio* forward_ = nullptr;  // not owned
    std::map<std::string, int, std::less<>> counts_;
    std::string music_;
    bool muted_[3] = {false, false, false};
};

}  // namespace Platform
