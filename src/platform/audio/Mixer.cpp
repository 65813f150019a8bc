/*
 * Mixes mono sounds into interleaved stereo, one block at a time. Start turns a request into a
 * voice with fixed left and right gains and a fixed-point read step; MixBlock adds up the voices
 * and the looping music, applies the bus gains and limits the result. Both share clock_, which
 * counts mixed frames and so times the rate limit by sound produced, not by real time. Sounds are
 * known by their index in sounds_, which stays the same once given.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Platform {

namespace {

constexpr float kHalfPi = 1.57079632679f;
// Halved so that subtracting it from clock_ cannot overflow, while still lying outside the rate
// window.
constexpr std::int64_t kLongAgo = std::numeric_limits<std::int64_t>::min() / 2;

float ClampVolume(float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; }  // NaN to 0

}  // namespace

Mixer::Mixer(MixerConfig config) : config_(config) {
    // These floors keep later code valid: the sample rate is a divisor, and the rate limit count
    // sizes a ring and is its modulus.
    config_.sampleRate = std::max(config_.sampleRate, 1);
    config_.maxVoices = std::max(config_.maxVoices, 1);
    config_.rateLimitCount = std::max(config_.rateLimitCount, 1);
    voices_.reserve(static_cast<std::size_t>(config_.maxVoices));
    const float releaseFrames = std::max(config_.releaseSeconds, 1e-4f) * static_cast<float>(config_.sampleRate);
    // Per-frame decay of the limiter's distance from its target: after releaseFrames frames about
    // 37% (1/e) of it is left.
    releaseCoefficient_ = std::exp(-1.0f / releaseFrames);
}

int Mixer::AddSound(const std::string& name, std::vector<float> samples) {
    if (auto it = byName_.find(name); it != byName_.end()) {
        // Replacing keeps the id, so voices already playing this sound read the new samples from
        // their current position.
        sounds_[static_cast<std::size_t>(it->second)].samples = std::move(samples);
        return it->second;
    }
    Sound sound;
    sound.name = name;
    sound.samples = std::move(samples);
    sound.recentStarts.assign(static_cast<std::size_t>(config_.rateLimitCount), kLongAgo);
    sounds_.push_back(std::move(sound));
    const int id = static_cast<int>(sounds_.size()) - 1;
    byName_.emplace(name, id);
    return id;
}

int Mixer::FindSound(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? -1 : it->second;
}

void Mixer::Play(std::string_view sound, const SoundPlay& play) {
    const int id = FindSound(sound);
    if (id < 0) {
        ++stats_.unknown;
        return;
    }
    Start(id, play);
}

bool Mixer::Start(int sound, const SoundPlay& play) {
    if (sound < 0 || sound >= static_cast<int>(sounds_.size())) {
        ++stats_.unknown;
        return false;
    }
    Sound& s = sounds_[static_cast<std::size_t>(sound)];
    if (s.samples.empty()) return false;

    // The oldest of the last rateLimitCount starts must be out of the window.
    const auto window = static_cast<std::int64_t>(config_.rateLimitSeconds * static_cast<float>(config_.sampleRate));
    // nextStart points at the oldest entry of the ring. With a count of 2 and a window of 2400
    // frames, starts at 0 and 100 hold back a third until frame 2400.
    if (clock_ - s.recentStarts[static_cast<std::size_t>(s.nextStart)] < window) {
        ++stats_.rateLimited;
        return false;
    }

    float gain = ClampVolume(play.volume);
    float pan = 0;  // -1 left .. 1 right
    if (play.positional) {
        const Vec3 offset = play.position - listener_;
        const float distance = glm::length(offset);
        if (!std::isfinite(distance) || distance > config_.maxDistance) return false;
        // Full volume up to the reference distance, then falling. With reference 5 and rolloff 1,
        // a sound at distance 10 gets 5 / (5 + 5) = 0.5.
        if (distance > config_.referenceDistance)
            gain *= config_.referenceDistance /
                    (config_.referenceDistance + config_.rolloff * (distance - config_.referenceDistance));
        // right_ has unit length, so this is the cosine of the angle to the listener's right. A
        // sound almost at the listener stays in the middle, which avoids dividing by zero.
        if (distance > 1e-4f) pan = std::clamp(glm::dot(offset, right_) / distance, -1.0f, 1.0f);
    }
    // Equal power: a sound in the middle is as loud as one to a side.
    const float angle = (pan + 1) * 0.5f * kHalfPi;
    Voice voice;
    voice.sound = sound;
    // Pan -1 gives angle 0 and only the left side; pan 0 gives about 0.707 on both; pan 1 only the
    // right.
    voice.left = gain * std::cos(angle);
    voice.right = gain * std::sin(angle);
    voice.loudness = std::max(voice.left, voice.right);
    voice.priority = play.priority;
    voice.serial = serial_++;
    // NaN or zero would never reach the end; the bounds keep a voice's length sane.
    const double pitch = std::isfinite(play.pitch) && play.pitch > 0
                             ? std::clamp<double>(play.pitch, config_.minPitch, config_.maxPitch)
                             : 1.0;
    // Pitch as a fixed-point advance per output frame. At least 1, because MixBlock divides by it
    // and the voice must move on.
    voice.step = std::max<std::uint64_t>(static_cast<std::uint64_t>(std::llround(pitch * kOneSample)), 1);

    if (static_cast<int>(voices_.size()) < config_.maxVoices) {
        voices_.push_back(voice);
    } else {
        // The least important below the newcomer: lowest priority, then quietest, then oldest.
        Voice* victim = nullptr;
        for (Voice& v : voices_) {
            // Equal priority is never replaced: with every voice at priority 1, a newcomer of
            // priority 1 is dropped, while one of priority 2 takes the quietest.
            if (v.priority >= play.priority) continue;
            if (!victim || v.priority < victim->priority ||
                (v.priority == victim->priority &&
                 (v.loudness < victim->loudness || (v.loudness == victim->loudness && v.serial < victim->serial))))
                victim = &v;
        }
        if (!victim) {
            ++stats_.dropped;
            return false;
        }
        *victim = voice;
        ++stats_.stolen;
    }
    // Recorded only once a voice has been placed, so sounds out of range or dropped do not use up
    // the rate limit.
    s.recentStarts[static_cast<std::size_t>(s.nextStart)] = clock_;
    s.nextStart = (s.nextStart + 1) % config_.rateLimitCount;
    ++stats_.started;
    return true;
}

void Mixer::PlayMusic(std::string_view music) {
    const int id = FindSound(music);
    if (id < 0) ++stats_.unknown;
    // An unknown name gives -1, which differs from any playing loop and therefore stops it below.
    if (id == music_) return;  // the loop goes on
    music_ = id;
    musicPosition_ = 0;
}

void Mixer::StopMusic() { music_ = -1; }

void Mixer::StopAll() {
    voices_.clear();
    music_ = -1;
}

// Only sets the flag; the gain itself moves in FadeStep as blocks are mixed.
void Mixer::SetMuted(AudioBus bus, bool muted) { buses_[static_cast<int>(bus)].muted = muted; }

void Mixer::SetListener(Vec3 position, Vec3 right) {
    const float length = glm::length(right);
    listener_ = position;
    // Normalised because panning relies on a unit vector; a zero or non-finite direction falls
    // back to +X.
    right_ = length > 1e-6f && std::isfinite(length) ? right / length : Vec3{1, 0, 0};
}

void Mixer::Mix(float* stereoOut, int frames) {
    if (!stereoOut) return;
    while (frames > 0) {
        // Bus gains step once per block, so a long request is split to keep the fades moving in
        // small pieces.
        const int n = std::min(frames, kBlock);
        MixBlock(stereoOut, n);
        stereoOut += 2 * n;
        frames -= n;
    }
}

float Mixer::FadeStep(Bus& bus, int frames) const {
    // The share of a full fade these frames cover: at 48000 Hz with a 0.05 s fade, 240 of 2400
    // frames move the gain by 0.1.
    const float step = static_cast<float>(frames) / (std::max(config_.fadeSeconds, 1e-4f) * config_.sampleRate);
    bus.gain = bus.muted ? std::max(bus.gain - step, 0.0f) : std::min(bus.gain + step, 1.0f);
    return bus.gain;
}

void Mixer::MixBlock(float* out, int n) {
    std::fill(effects_, effects_ + 2 * n, 0.0f);
    std::fill(musicMix_, musicMix_ + 2 * n, 0.0f);

    for (Voice& v : voices_) {
        const std::vector<float>& samples = sounds_[static_cast<std::size_t>(v.sound)].samples;
        // The end in the same fixed-point units as position. The division below rounds up: 5
        // samples at double pitch are read at 0, 2 and 4, so 3 frames.
        const std::uint64_t end = static_cast<std::uint64_t>(samples.size()) << kFractionBits;
        // A sound replaced by a shorter one can leave a voice already past the end, where the
        // unsigned subtraction below would wrap.
        if (v.position >= end) continue;
        // Frames until the read position passes the last sample, at most a block.
        const int count = static_cast<int>(std::min<std::uint64_t>(n, (end - v.position + v.step - 1) / v.step));
        if (v.step == kOneSample) {
            // The common case reads whole samples, one a frame.
            const float* from = samples.data() + (v.position >> kFractionBits);
            for (int i = 0; i < count; ++i) {
                effects_[2 * i] += from[i] * v.left;
                effects_[2 * i + 1] += from[i] * v.right;
            }
        } else {
            // Between two samples by linear interpolation; past the last one, towards silence.
            constexpr float kFraction = 1.0f / static_cast<float>(kOneSample);
            const std::size_t last = samples.size() - 1;
            std::uint64_t at = v.position;
            for (int i = 0; i < count; ++i, at += v.step) {
                const auto k = static_cast<std::size_t>(at >> kFractionBits);
                // The low bits of the position are the fraction between samples k and k + 1; the
                // mask needs kOneSample to be a power of two.
                const float t = static_cast<float>(at & (kOneSample - 1)) * kFraction;
                const float a = samples[k];
                const float b = k < last ? samples[k + 1] : 0.0f;
                const float s = a + (b - a) * t;
                effects_[2 * i] += s * v.left;
                effects_[2 * i + 1] += s * v.right;
            }
        }
        v.position += static_cast<std::uint64_t>(count) * v.step;
    }
    // Finished voices go only after the loop, so voices_ does not change while it is being walked.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [this](const Voice& v) {
                                     return v.position >> kFractionBits >=
                                            sounds_[static_cast<std::size_t>(v.sound)].samples.size();
                                 }),
                  voices_.end());

    if (music_ >= 0) {
        const std::vector<float>& loop = sounds_[static_cast<std::size_t>(music_)].samples;
        const auto length = static_cast<std::int64_t>(loop.size());
        constexpr float kCentre = 0.70710678f;
        // The position carries over between blocks, so the loop runs on without a gap; an empty
        // sound adds nothing.
        for (int i = 0; i < n && length > 0; ++i) {
            const float s = loop[static_cast<std::size_t>(musicPosition_)] * kCentre;
            musicMix_[2 * i] = s;
            musicMix_[2 * i + 1] = s;
            if (++musicPosition_ >= length) musicPosition_ = 0;
        }
    }

    // Bus gains ramp across the block, so a mute fades instead of clicking.
    const float master0 = buses_[static_cast<int>(AudioBus::Master)].gain;
    // Starting gains are read before the FadeStep calls below, which overwrite bus.gain.
    const float effects0 = buses_[static_cast<int>(AudioBus::Effects)].gain * config_.effectsGain;
    const float music0 = buses_[static_cast<int>(AudioBus::Music)].gain * config_.musicGain;
    const float master1 = FadeStep(buses_[static_cast<int>(AudioBus::Master)], n);
    const float effects1 = FadeStep(buses_[static_cast<int>(AudioBus::Effects)], n) * config_.effectsGain;
    const float music1 = FadeStep(buses_[static_cast<int>(AudioBus::Music)], n) * config_.musicGain;

    const float ceiling = std::clamp(config_.ceiling, 0.0f, 1.0f);
    for (int i = 0; i < n; ++i) {
        // Reaches exactly 1 on the last frame, so the next block starts from the gain this one
        // ended on.
        const float t = static_cast<float>(i + 1) / static_cast<float>(n);
        const float master = master0 + (master1 - master0) * t;
        const float fx = effects0 + (effects1 - effects0) * t;
        const float mu = music0 + (music1 - music0) * t;
        float left = master * (effects_[2 * i] * fx + musicMix_[2 * i] * mu);
        float right = master * (effects_[2 * i + 1] * fx + musicMix_[2 * i + 1] * mu);
        if (!std::isfinite(left)) left = 0;  // a sound holding NaN or infinity
        if (!std::isfinite(right)) right = 0;
        // Instant attack: never above the ceiling. Release: back towards 1 smoothly.
        const float peak = std::max(std::abs(left), std::abs(right));
        const float needed = peak > ceiling ? ceiling / peak : 1.0f;
        // With ceiling 0.9, a peak of 1.8 needs 0.5 and gets it at once. On release limiter_
        // approaches needed from below, so the output still stays within the ceiling.
        limiter_ = needed < limiter_ ? needed : needed + (limiter_ - needed) * releaseCoefficient_;
        out[2 * i] = left * limiter_;
        out[2 * i + 1] = right * limiter_;
    }
    // Advanced after the block, so starts made between two blocks share one time in the rate
    // limit.
    clock_ += n;
}

}  // namespace Platform
