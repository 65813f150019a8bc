/*
 * Checks the mixer by its output: a test adds sounds made of known samples, starts voices, calls
 * Mix and compares the frames or the counters with numbers worked out by hand. Mixing is also the
 * clock, as rate-limit windows, fades, loops and the ends of voices move on with the frames mixed,
 * so the order and length of the Mix calls matter. Most tests go through a fixture with a slow
 * sample rate and a constant sound; the limiter and repeatability tests build their mixers on the
 * default configuration instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/Mixer.h"

using Platform::AudioBus;
using Platform::Mixer;
using Platform::MixerConfig;
using Platform::SoundPlay;
using Platform::SoundPriority;
using Platform::Vec3;

namespace {

// The square root of one half: the squares of the two sides add up to 1, so a centred sound has
// the same power as one fully on a side, where the shares are 0 and 1.
constexpr float kCentre = 0.70710678f;  // each side's share of a sound in the middle

// A mixer at 1000 frames per second, so a frame is a millisecond, with a
// steady (constant-valued) sound "tone" that lasts a second: a level read
// from the output is the sum of the voices' gains.
struct Fixture {
    // A copy of what the mixer was built from, so that tests can work out expected levels from
    // fields such as musicGain.
    MixerConfig config;
    Mixer mixer;
    explicit Fixture(MixerConfig c = Base()) : config(c), mixer(c) { mixer.AddSound("tone", Steady(0.5f, 1000)); }

    static MixerConfig Base() {
        MixerConfig c;
        c.sampleRate = 1000;
        // High enough that several starts of "tone" in one frame pass; the test of the limit sets
        // its own count.
        c.rateLimitCount = 100;
        return c;
    }
    static std::vector<float> Steady(float value, int frames) {
        return std::vector<float>(static_cast<std::size_t>(frames), value);
    }
    // The last frame after mixing `frames` more.
    std::pair<float, float> Level(int frames = 64) {
        // Stereo frames are interleaved, left then right, so the last pair is the last frame. A
        // call moves the mixer on by `frames`, which uses up the tone's 1000, and `frames` must be
        // at least 1 for a last pair to exist.
        std::vector<float> out(static_cast<std::size_t>(2 * frames));
        mixer.Mix(out.data(), frames);
        return {out[out.size() - 2], out.back()};
    }
};

SoundPlay At(SoundPriority priority, float volume) { return SoundPlay{.priority = priority, .volume = volume}; }

// Four voices fill the mixer and a fifth sound asks to start. The level tells which voice went:
// when a Player sound at .05 replaces the .1 among .4, .1, .25 and .15, the sum is .85 and each
// side reads 0.5 * .85 * 0.7071 = 0.3005.
TEST(MixerTest, AFullMixerLetsOnlyAHigherPriorityInAndStealsTheLeastImportant) {
    using P = SoundPriority;
    struct Case {
        const char* name;
        P held[4];
        float volumes[4];
        P newcomer;
        bool started;
        float level;  // sum of the volumes heard afterwards
    };
    // Ambient ranks below World, and World below Player. In the fourth case the Ambient voice goes
    // although it is the loudest: volume decides just between voices of the same priority.
    const Case cases[] = {
        {"lower is dropped", {P::World, P::World, P::World, P::World}, {.1f, .1f, .1f, .1f}, P::Ambient, false, .4f},
        {"equal is dropped", {P::World, P::World, P::World, P::World}, {.1f, .1f, .1f, .1f}, P::World, false, .4f},
        {"higher takes the quietest",
         {P::World, P::World, P::World, P::World},
         {.4f, .1f, .25f, .15f},
         P::Player,
         true,
         .4f + .25f + .15f + .05f},
        {"the lowest priority goes first, loud or not",
         {P::World, P::Ambient, P::World, P::World},
         {.1f, .4f, .15f, .2f},
         P::Interface,
         true,
         .1f + .15f + .2f + .05f},
        {"only lower ones are taken",
         {P::Player, P::Player, P::Interface, P::Player},
         {.1f, .1f, .1f, .1f},
         P::Player,
         false,
         .4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MixerConfig config = Fixture::Base();
        config.maxVoices = 4;
        Fixture f(config);
        // Sound 0 is "tone", the first one the fixture adds. The checks below mean nothing unless
        // all four places are taken, hence the ASSERT.
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(f.mixer.Start(0, At(c.held[i], c.volumes[i])));
        EXPECT_EQ(f.mixer.Start(0, At(c.newcomer, .05f)), c.started);
        // Four either way: a newcomer takes over a stolen voice's place and does not add one.
        EXPECT_EQ(f.mixer.ActiveVoices(), 4);
        EXPECT_EQ(f.mixer.stats().stolen, c.started ? 1 : 0);
        EXPECT_EQ(f.mixer.stats().dropped, c.started ? 0 : 1);
        const auto [left, right] = f.Level();
        EXPECT_NEAR(left, 0.5f * c.level * kCentre, 1e-5f);
        EXPECT_NEAR(right, left, 1e-6f);
    }
}

TEST(MixerTest, OneSoundStartsAtMostTheLimitWithinTheWindow) {
    MixerConfig config = Fixture::Base();
    config.rateLimitCount = 3;
    config.rateLimitSeconds = 0.25f;  // 250 frames
    Fixture f(config);
    f.mixer.AddSound("other", Fixture::Steady(0.1f, 10));
    // All five fall on frame 0: three start and two are refused.
    for (int i = 0; i < 5; ++i) f.mixer.Play("tone");
    EXPECT_EQ(f.mixer.stats().started, 3);
    EXPECT_EQ(f.mixer.stats().rateLimited, 2);

    f.mixer.Play("other");  // each sound has its own count
    EXPECT_EQ(f.mixer.stats().started, 4);

    f.Level(249);
    // The first starts are 249 frames old, still inside the window of 250, so this one is refused.
    f.mixer.Play("tone");
    EXPECT_EQ(f.mixer.stats().rateLimited, 3);
    f.Level(1);  // the first three starts are now a window old
    // The old starts no longer count, and neither does the refusal at frame 249, or just two could
    // start here. Three of the four do: 4 + 3 = 7 started, 3 + 1 = 4 refused.
    for (int i = 0; i < 4; ++i) f.mixer.Play("tone");
    EXPECT_EQ(f.mixer.stats().started, 7);
    EXPECT_EQ(f.mixer.stats().rateLimited, 4);
}

TEST(MixerTest, APositionalSoundIsPannedBySideAndQuietensWithDistance) {
    struct Case {
        const char* name;
        Vec3 right;
        Vec3 position;
        // Gains before the tone's own 0.5. At 40 m straight ahead, distance halves the sound and
        // the centre takes 0.7071, so each side reads 0.5 * 0.5 * 0.7071 = 0.1768.
        float left, rightLevel;  // each side's gain
    };
    // Full volume up to 20 m, half at 40 m, nothing beyond 120 m.
    const Case cases[] = {
        {"on the right", {1, 0, 0}, {10, 0, 0}, 0, 1},
        {"on the left", {1, 0, 0}, {-10, 0, 0}, 1, 0},
        {"ahead", {1, 0, 0}, {0, 0, 10}, kCentre, kCentre},
        {"on the right of a camera turned round", {-1, 0, 0}, {10, 0, 0}, 1, 0},
        {"right vector of any length", {0, 0, 5}, {0, 0, 10}, 0, 1},
        {"twice the reference distance ahead", {1, 0, 0}, {0, 0, 40}, 0.5f * kCentre, 0.5f * kCentre},
        {"beyond hearing", {1, 0, 0}, {0, 0, 200}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Sides are judged along the listener's right vector, not the world's x axis: with {-1, 0,
        // 0} a sound at x = 10 comes out wholly on the left.
        f.mixer.SetListener({0, 0, 0}, c.right);
        f.mixer.Play("tone", SoundPlay{.positional = true, .position = c.position});
        const auto [left, right] = f.Level();
        EXPECT_NEAR(left, 0.5f * c.left, 1e-5f);
        EXPECT_NEAR(right, 0.5f * c.rightLevel, 1e-5f);
    }
}

TEST(MixerTest, TheLimiterKeepsAHundredLoudVoicesWithinRangeAndLetsGoAfter) {
    MixerConfig config;  // 44.1 kHz
    config.maxVoices = 100;
    // All hundred plays come in the same frame, so the limit has to allow as many starts as there
    // are voices.
    config.rateLimitCount = 100;
    Mixer mixer(config);
    std::vector<float> square(4096);
    // Half cycles of 50 samples, so 441 Hz. Started together, the copies stay in step and their
    // peaks add up in full.
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 ? 1.0f : -1.0f;
    mixer.AddSound("clash", square);
    // x runs from -3 to 3 with z at 5, at most about 5.8 m away, so distance takes nothing off
    // while the voices spread over both sides.
    for (int i = 0; i < 100; ++i)
        mixer.Play("clash", SoundPlay{.positional = true, .position = {static_cast<float>(i % 7) - 3, 0, 5}});
    ASSERT_EQ(mixer.ActiveVoices(), 100);

    std::vector<float> out(2 * 4096);
    // As many frames as the sound has samples, so the voices end with this call. Unlimited, a side
    // would sum to tens of times full scale, which is why the gain has to fall below 0.1.
    mixer.Mix(out.data(), 4096);
    float peak = 0;
    for (float s : out) peak = std::max(peak, std::abs(s));
    EXPECT_LE(peak, config.ceiling);
    EXPECT_GT(peak, 0.9f * config.ceiling);  // limited, not silenced
    EXPECT_LT(mixer.LimiterGain(), 0.1f);

    mixer.Mix(out.data(), 4096);  // the voices have ended: the gain recovers
    // With the call above this makes 21 * 4096 = 86016 frames, about 1.95 s, for the gain to climb
    // back.
    for (int i = 0; i < 20; ++i) mixer.Mix(out.data(), 4096);
    EXPECT_GT(mixer.LimiterGain(), 0.99f);
}

TEST(MixerTest, MusicLoopsOnItsOwnQuieterBus) {
    Fixture f;
    f.mixer.AddSound("theme", Fixture::Steady(0.5f, 100));
    f.mixer.PlayMusic("theme");
    // The frame read ends the tenth round; a theme played once would have been silent since frame
    // 100.
    const float music = f.Level(1000).first;  // ten times the loop's length
    EXPECT_NEAR(music, 0.5f * kCentre * f.config.musicGain, 1e-5f);

    f.mixer.Play("tone");
    const float both = f.Level().first;
    // The difference is the tone alone. Both sounds have the same samples, so this holds as long
    // as musicGain is below 0.5.
    EXPECT_GT(both - music, 2 * music);  // the effect stands well above the music

    f.mixer.StopMusic();
    EXPECT_NEAR(f.Level().first, both - music, 1e-5f);
}

TEST(MixerTest, AMutedBusFadesOutAndBackIn) {
    struct Case {
        AudioBus bus;
        bool effectsHeard, musicHeard;
    };
    const Case cases[] = {
        {AudioBus::Master, false, false},
        {AudioBus::Effects, false, true},
        {AudioBus::Music, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.bus));
        Fixture f;
        f.mixer.AddSound("theme", Fixture::Steady(0.5f, 100));
        f.mixer.PlayMusic("theme");
        f.mixer.Play("tone");
        const float music = 0.5f * kCentre * f.config.musicGain, effects = 0.5f * kCentre;
        const float before = f.Level(4).first;

        f.mixer.SetMuted(c.bus, true);
        const float firstStep = f.Level(1).first;
        EXPECT_GT(firstStep, 0.9f * before);  // a fade, not a click
        const float expected = (c.effectsHeard ? effects : 0) + (c.musicHeard ? music : 0);
        EXPECT_NEAR(f.Level(100).first, expected, 1e-5f);

        f.mixer.SetMuted(c.bus, false);
        // The level comes back whole, so muting must not end the voices. The tone has played just
        // 4 + 1 + 100 + 100 = 205 of its 1000 frames by now.
        EXPECT_NEAR(f.Level(100).first, effects + music, 1e-5f);
    }
}

// A ramp read at a pitch shows both the length (frames until the voice ends)
// and the reading between samples (a ramp interpolates to a ramp).
TEST(MixerTest, APitchedSoundIsReadAtItsRateBetweenSamplesAndEndsPastItsLastOne) {
    constexpr int kSamples = 100;
    constexpr float kRise = 0.004f;  // per sample: the ramp tops out at 0.4, under the limiter
    struct Case {
        const char* name;
        float pitch;
        // For example 100 / 1.5 = 66.7 gives 67 frames, and 100 / 8 = 12.5 gives 13.
        int frames;  // ceil(kSamples / rate played)
        // Differs from the pitch asked for where the mixer overrides it: 100 is held at 8, and 0
        // and NaN are read at 1.
        float rate;  // samples read per frame
    };
    const Case cases[] = {
        {"as made", 1, 100, 1},
        {"an octave up", 2, 50, 2},
        {"an octave down", 0.5f, 200, 0.5f},
        {"a fifth up", 1.5f, 67, 1.5f},
        {"a semitone up", 1.0594631f, 95, 1.0594631f},
        {"too high, held at the top", 100, 13, 8},
        {"zero plays as made", 0, 100, 1},
        {"NaN plays as made", NAN, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::vector<float> ramp(kSamples);
        for (int k = 0; k < kSamples; ++k) ramp[static_cast<std::size_t>(k)] = kRise * static_cast<float>(k);
        f.mixer.AddSound("ramp", ramp);
        f.mixer.Play("ramp", SoundPlay{.pitch = c.pitch});
        int frames = 0;
        // The cap of 1000 ends the loop if the voice does not; the longest case takes 200 frames.
        for (; f.mixer.ActiveVoices() > 0 && frames < 1000; ++frames) {
            const float left = f.Level(1).first;
            const float read = c.rate * static_cast<float>(frames);
            // Frame n reads at n * rate. Past sample 99 there is no next sample to interpolate to,
            // so the ramp no longer predicts the level: at half speed, frame 199 reads at 99.5 and
            // is left out.
            if (read <= kSamples - 1) {
                ASSERT_NEAR(left, kCentre * kRise * read, 1e-5f) << "frame " << frames;
            }
        }
        EXPECT_EQ(frames, c.frames);
    }
}

TEST(MixerTest, TheSameCallsMixTheSameSamplesAndBadInputIsHarmless) {
    // Mixes 700 frames after a mix of good and unusable samples, positions, directions and
    // volumes. "a" lasts 500 frames, so the output also covers what follows its end.
    auto run = [](Mixer& m) {
        m.AddSound("a", Fixture::Steady(0.3f, 500));
        m.AddSound("bad", {NAN, INFINITY, 1e30f});
        m.SetListener({1, 2, 3}, {NAN, 0, 0});
        m.Play("a", SoundPlay{.positional = true, .position = {4, 0, 9}, .volume = 0.8f});
        m.Play("a", SoundPlay{.positional = true, .position = {NAN, 0, 0}});
        m.Play("bad", SoundPlay{.volume = NAN});
        m.Play("bad");
        m.Play("nothing");
        m.PlayMusic("nothing");
        std::vector<float> out(2 * 700);
        m.Mix(out.data(), 700);
        m.Mix(nullptr, 10);
        m.Mix(out.data(), -5);
        return out;
    };
    Mixer a, b;
    const std::vector<float> first = run(a), second = run(b);
    // A NaN in the output would fail here too, as it is unequal to itself.
    EXPECT_EQ(first, second);
    for (float s : first) ASSERT_TRUE(std::isfinite(s) && std::abs(s) <= 1);
    // Play and PlayMusic each count the name that was not added. The calls with NaN settings name
    // known sounds and do not count.
    EXPECT_EQ(a.stats().unknown, 2);
}

}  // namespace
