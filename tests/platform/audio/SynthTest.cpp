/*
 * Renders short recipes and a music loop into sample vectors and checks what can be measured on
 * them: length, peak, silence, repeatability and pitch. Pitch is judged by counting sign changes
 * over a stretch of samples, so no reference recording is needed. The helpers build a layer with a
 * plain envelope, which several tests then replace to get an exact length or a constant level.
 * Expected lengths are sums of envelope times and delays, multiplied by the sample rate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio/Synth.h"

namespace {

using namespace Platform;

// The envelope lasts decay + 0.011 s: 0.001 attack, the decay, no hold and 0.01 release.
SoundLayer Tone(Waveform wave, float startHz, float endHz, float decay) {
    SoundLayer layer;
    layer.wave = wave;
    layer.startHz = startHz;
    layer.endHz = endHz;
    layer.envelope = {.attack = 0.001f, .decay = decay, .sustain = 0, .hold = 0, .release = 0.01f};
    return layer;
}

// Gives 0 for an empty range, which the length test meets when a layer has no delay.
float Peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::abs(v));
    return p;
}

// Sign changes in [from, to): about twice the frequency times the span.
int ZeroCrossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
    int n = 0;
    // A sample of exactly 0 counts as positive, so a wave going -, 0, + changes sign once, not
    // twice. The size also bounds the loop, so `to` may lie past the end.
    for (std::size_t i = from + 1; i < to && i < s.size(); ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    return n;
}

}  // namespace

TEST(Synth, EveryWaveformRendersTheSameSamplesTwiceAtItsPeakAndLength) {
    for (auto wave : {Waveform::Sine, Waveform::Square, Waveform::Triangle, Waveform::Saw, Waveform::Noise}) {
        SCOPED_TRACE(WaveformName(wave));
        SoundRecipe recipe;
        recipe.peak = 0.37f;
        recipe.seed = 7;
        // The second layer is noise whatever the first one is, so each pass also checks that
        // seeded noise repeats.
        recipe.layers = {Tone(wave, 300, 900, 0.2f), Tone(Waveform::Noise, 2000, 500, 0.05f)};
        recipe.layers[1].delay = 0.1f;
        recipe.layers[1].gain = 0.5f;
        const auto a = RenderSound(recipe);
        EXPECT_EQ(a, RenderSound(recipe));
        // The longest layer decides: 0.1 s delay + 0.061 s envelope < 0.211 s.
        EXPECT_EQ(a.size(), static_cast<std::size_t>(std::ceil(0.211f * kSoundSampleRate)));
        // The peak belongs to the finished mix: the two layers are scaled together to 0.37, not
        // one by one.
        EXPECT_NEAR(Peak(a), 0.37f, 1e-5f);
        for (float v : a) ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(Synth, LengthFollowsTheEnvelopeAndTheDelay) {
    struct Case {
        const char* name;
        SoundEnvelope envelope;
        float delay;
        // Delay + attack + decay + hold + release. Sustain is a level and adds no time: "held" is
        // 0.01 + 0.1 + 0.3 + 0.2 = 0.61.
        float seconds;
    };
    const Case cases[] = {
        {"pluck", {0.01f, 0.1f, 0, 0, 0.0f}, 0, 0.11f},
        {"held", {0.01f, 0.1f, 0.5f, 0.3f, 0.2f}, 0, 0.61f},
        {"delayed", {0.0f, 0.05f, 0, 0, 0.05f}, 0.4f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundRecipe recipe;
        recipe.layers = {Tone(Waveform::Sine, 440, 440, 0)};
        recipe.layers[0].envelope = c.envelope;
        recipe.layers[0].delay = c.delay;
        EXPECT_FLOAT_EQ(RecipeSeconds(recipe), c.seconds);
        const auto s = RenderSound(recipe);
        // One sample of leeway for rounding a fractional length to whole samples.
        EXPECT_NEAR(static_cast<double>(s.size()), c.seconds * kSoundSampleRate, 1.0);
        // Silent before the delay, sounding after it.
        const auto first = static_cast<std::size_t>(c.delay * kSoundSampleRate);
        EXPECT_EQ(Peak({s.begin(), s.begin() + static_cast<long>(first)}), 0.0f);
        EXPECT_GT(Peak({s.begin() + static_cast<long>(first), s.end()}), 0.1f);
    }
}

TEST(Synth, ASweepMovesThePitchTheWayItIsAuthored) {
    struct Case {
        const char* name;
        float startHz, endHz;
        PitchSweep sweep;
    };
    const Case cases[] = {
        {"up, exponential", 200, 2000, PitchSweep::Exponential},
        {"up, linear", 200, 2000, PitchSweep::Linear},
        {"down, exponential", 2000, 200, PitchSweep::Exponential},
        {"down, linear", 2000, 200, PitchSweep::Linear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundRecipe recipe;
        recipe.layers = {Tone(Waveform::Sine, c.startHz, c.endHz, 0)};
        // A constant level for half a second, so that the sign changes depend on the pitch alone.
        recipe.layers[0].envelope = {.attack = 0, .decay = 0, .sustain = 1, .hold = 0.5f, .release = 0};
        recipe.layers[0].sweep = c.sweep;
        const auto s = RenderSound(recipe);
        // A tenth is 0.05 s. Rising linearly from 200 to 2000 Hz, the first one averages 290 Hz,
        // about 29 changes, and the last 1910 Hz, about 191. The exponential sweep gives roughly
        // 22 and 179, so a factor of 3 leaves room for both curves.
        const std::size_t tenth = s.size() / 10;
        const int early = ZeroCrossings(s, 0, tenth), late = ZeroCrossings(s, s.size() - tenth, s.size());
        if (c.endHz > c.startHz)
            EXPECT_GT(late, 3 * early) << early << " early, " << late << " late";
        else
            EXPECT_GT(early, 3 * late) << early << " early, " << late << " late";
    }
    // A steady tone crosses zero twice a cycle: 440 Hz over 0.5 s.
    SoundRecipe steady;
    steady.layers = {Tone(Waveform::Sine, 440, 440, 0)};
    steady.layers[0].envelope = {.attack = 0, .decay = 0, .sustain = 1, .hold = 0.5f, .release = 0};
    EXPECT_NEAR(ZeroCrossings(RenderSound(steady), 0, kSoundSampleRate), 440, 2);
}

TEST(Synth, NoiseFollowsItsSeedAndSilenceStaysSilent) {
    SoundRecipe recipe;
    recipe.layers = {Tone(Waveform::Noise, 5000, 5000, 0.1f)};
    recipe.seed = 1;
    const auto one = RenderSound(recipe);
    recipe.seed = 2;
    EXPECT_NE(one, RenderSound(recipe));

    recipe.layers[0].gain = 0;
    // With no signal there is nothing to scale up to the peak: the samples must stay 0 and the
    // length must remain. A recipe without layers, below, has no length at all.
    const auto silent = RenderSound(recipe);
    EXPECT_FALSE(silent.empty());
    EXPECT_EQ(Peak(silent), 0.0f);
    EXPECT_TRUE(RenderSound(SoundRecipe{}).empty());
}

TEST(Synth, MusicIsExactlyOneLoopAtItsPeakWithTailsFoldedToTheStart) {
    MusicLoop loop;
    loop.tempo = 120;  // half a second a beat
    loop.beats = 4;
    loop.peak = 0.25f;
    loop.instrument.layers = {Tone(Waveform::Triangle, 440, 440, 0.2f)};
    // These times add up to 0.401 s, which from 1.5 s would end inside the loop. The note's one
    // beat has to hold it until about 2 s, so that the 0.3 s release runs past the end and wraps
    // round.
    loop.instrument.layers[0].envelope = {.attack = 0.001f, .decay = 0.1f, .sustain = 0.5f, .hold = 0, .release = 0.3f};
    loop.notes = {{.beat = 3, .beats = 1, .midi = 57}};  // ends after the loop does
    const auto s = RenderMusic(loop);
    EXPECT_EQ(s, RenderMusic(loop));
    // Four beats of half a second: the tail must not lengthen the loop.
    EXPECT_EQ(s.size(), 2u * kSoundSampleRate);
    EXPECT_NEAR(Peak(s), 0.25f, 1e-5f);
    // The note starts at 1.5 s; its release sounds again in the loop's first tenth of a second.
    EXPECT_EQ(Peak({s.begin() + kSoundSampleRate, s.begin() + kSoundSampleRate * 3 / 2}), 0.0f);
    EXPECT_GT(Peak({s.begin(), s.begin() + kSoundSampleRate / 10}), 0.01f);
    // A = 220 Hz here: the instrument is authored at 440 Hz.
    EXPECT_FLOAT_EQ(NoteHz(57), 220.0f);
}
