/*
 * Updates its own record of counts, music and mutes first, then hands the call to forward_ if
 * there is one; the listener is passed on without being kept.
 */
#include "platform/Audio.h"

namespace Platform {

IAudio::~IAudio() = default;

void RecordingAudio::Play(std::string_view sound, const SoundPlay& play) {
    // The map's std::less<> lets find take the string_view, so a std::string is built only when a
    // name is first counted.
    auto it = counts_.find(sound);
    if (it == counts_.end()) it = counts_.emplace(std::string(sound), 0).first;
    ++it->second;
    if (forward_) forward_->Play(sound, play);
}

void RecordingAudio::PlayMusic(std::string_view music) {
    music_ = music;
    if (forward_) forward_->PlayMusic(music);
}

void RecordingAudio::StopMusic() {
    music_.clear();
    if (forward_) forward_->StopMusic();
}

void RecordingAudio::SetMuted(AudioBus bus, bool muted) {
    muted_[static_cast<int>(bus)] = muted;
    if (forward_) forward_->SetMuted(bus, muted);
}

void RecordingAudio::SetListener(Vec3 position, Vec3 right) {
    if (forward_) forward_->SetListener(position, right);
}

int RecordingAudio::Count(std::string_view sound) const {
    auto it = counts_.find(sound);
    return it == counts_.end() ? 0 : it->second;
}

}  // namespace Platform
