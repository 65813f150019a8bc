/*
 * Chains two RecordingAudio devices and checks that both end up with the same counts, music and
 * mute state, so recording a call does not swallow it.
 */
#include <gtest/gtest.h>

#include "platform/Audio.h"

using Platform::AudioBus;
using Platform::RecordingAudio;

TEST(AudioTest, RecordingCountsSoundsByNameAndPassesEveryCallOn) {
    RecordingAudio device;
    RecordingAudio audio(&device);
    audio.Play("recruit");
    audio.Play("kill", {.priority = Platform::SoundPriority::Player});
    audio.Play("recruit");
    audio.PlayMusic("match");
    audio.SetMuted(AudioBus::Music, true);

    for (const RecordingAudio* r : {&audio, &device}) {
        EXPECT_EQ(r->Count("recruit"), 2);
        EXPECT_EQ(r->Count("kill"), 1);
        EXPECT_EQ(r->Count("win"), 0);
        EXPECT_EQ(r->Music(), "match");
        EXPECT_TRUE(r->Muted(AudioBus::Music));
        EXPECT_FALSE(r->Muted(AudioBus::Master));
    }
    // "recruit" was played first, so "kill" in front shows that play order does not matter.
    EXPECT_EQ(audio.Counts().begin()->first, "kill");  // in name order, for a stable summary
    audio.StopMusic();
    EXPECT_EQ(device.Music(), "");
}
