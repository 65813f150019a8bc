#include "platform/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/audio/Mixer.h"

namespace Platform {

struct AudioDevice::Handles {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint source = 0;
    std::vector<ALuint> buffers;
};

namespace {

std::int16_t ToPcm(float sample) {
    // The mixer's limiter keeps |sample| under 1; the clamp is for NaN and rounding.
    const float s = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
    return static_cast<std::int16_t>(std::lround(s * 32767.0f));
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(Mixer& mixer, const AudioDeviceDesc& desc, std::string* why) {
    const auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return nullptr;
    };
    if (desc.buffers < 2 || desc.framesPerBuffer < 64)
        return fail("the sound queue needs 2 buffers or more of 64 frames or more");
#ifndef __EMSCRIPTEN__
    // OpenAL Soft's own complaints on stderr (a backend with no card) would say
    // again what the caller reports once; a player who asks for them still gets them.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
#endif
    std::unique_ptr<AudioDevice> out(new AudioDevice(mixer, desc));
    Handles& al = *out->al_;
    al.device = alcOpenDevice(desc.device.empty() ? nullptr : desc.device.c_str());
    if (!al.device)
        return fail(desc.device.empty() ? "no sound device" : "no sound device named '" + desc.device + "'");
    const ALCint attributes[] = {ALC_FREQUENCY, mixer.config().sampleRate, 0};
    al.context = alcCreateContext(al.device, attributes);
    // A device that will not run at the mixer's rate resamples it instead.
    if (!al.context) al.context = alcCreateContext(al.device, nullptr);
    if (!al.context || !alcMakeContextCurrent(al.context)) return fail("the sound device refused a context");
    const bool allNames = alcIsExtensionPresent(al.device, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    if (const ALCchar* name = alcGetString(al.device, allNames ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER))
        out->name_ = name;

    alGenSources(1, &al.source);
    al.buffers.resize(static_cast<std::size_t>(desc.buffers));
    alGenBuffers(desc.buffers, al.buffers.data());
    if (alGetError() != AL_NO_ERROR) return fail("the sound device gave no source or buffers");
    // The mixer pans and sets distances itself: the source plays as it is, in the middle.
    alSourcei(al.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(al.source, AL_POSITION, 0, 0, 0);
    for (ALuint buffer : al.buffers) out->Fill(buffer);
    alSourceQueueBuffers(al.source, desc.buffers, al.buffers.data());
    out->stats_.buffers = desc.buffers;
    out->lastPump_ = std::chrono::steady_clock::now();
    alSourcePlay(al.source);
    if (alGetError() != AL_NO_ERROR) return fail("the sound device would not play");
    return out;
}

AudioDevice::AudioDevice(Mixer& mixer, const AudioDeviceDesc& desc)
    : mixer_(mixer),
      desc_(desc),
      al_(std::make_unique<Handles>()),
      mixed_(2 * static_cast<std::size_t>(std::max(desc.framesPerBuffer, 0))),
      pcm_(mixed_.size()) {}

AudioDevice::~AudioDevice() {
    Handles& al = *al_;
    if (al.source) {
        alSourceStop(al.source);
        alSourcei(al.source, AL_BUFFER, 0);
        alDeleteSources(1, &al.source);
    }
    if (!al.buffers.empty()) alDeleteBuffers(static_cast<ALsizei>(al.buffers.size()), al.buffers.data());
    if (al.context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(al.context);
    }
    if (al.device) alcCloseDevice(al.device);
}

void AudioDevice::Fill(unsigned buffer) {
    mixer_.Mix(mixed_.data(), desc_.framesPerBuffer);
    std::transform(mixed_.begin(), mixed_.end(), pcm_.begin(), ToPcm);
    alBufferData(buffer, AL_FORMAT_STEREO16, pcm_.data(), static_cast<ALsizei>(pcm_.size() * sizeof(std::int16_t)),
                 mixer_.config().sampleRate);
    ++stats_.buffersMixed;
}

bool AudioDevice::Playing() const {
    ALint state = 0;
    alGetSourcei(al_->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void AudioDevice::Pump() {
    const ALuint source = al_->source;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        Fill(buffer);
        alSourceQueueBuffers(source, 1, &buffer);
    }
    const auto now = std::chrono::steady_clock::now();
    const bool slowFrame = now - lastPump_ < std::chrono::milliseconds(500);
    lastPump_ = now;
    if (Playing()) return;
    // Every buffer played before this Pump: after a slow frame a longer queue;
    // then start again from what is queued now.
    if (slowFrame && stats_.buffers < desc_.maxBuffers) {
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (alGetError() == AL_NO_ERROR) {
            al_->buffers.push_back(buffer);
            Fill(buffer);
            alSourceQueueBuffers(source, 1, &buffer);
            ++stats_.buffers;
        }
    }
    alSourcePlay(source);
    ++stats_.restarts;
}

}  // namespace Platform
