// Cost of mixing a full battle: 32 voices of one-second sounds spread about the
// listener, plus the music loop, rendered 1024 frames at a time at 44.1 kHz.
// "per_frame" is the time of one output frame (a left and a right sample);
// a 60 Hz display frame asks for 735 of them. The pitched run plays every
// voice a semitone up, read between samples (a quick run of recruits).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/Mixer.h"

namespace {

using namespace Platform;

constexpr int kVoices = 32;
constexpr int kFrames = 1024;

std::vector<float> Tone(float hertz, int frames, int sampleRate) {
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<std::size_t>(i)] =
            0.5f * std::sin(6.2831853f * hertz * static_cast<float>(i) / static_cast<float>(sampleRate));
    return samples;
}

void MixVoices(benchmark::State& state, float pitch) {
    MixerConfig config;
    config.rateLimitCount = kVoices;
    Mixer mixer(config);
    for (int i = 0; i < 4; ++i)
        mixer.AddSound("hit" + std::to_string(i),
                       Tone(220.0f * static_cast<float>(i + 1), config.sampleRate, config.sampleRate));
    mixer.AddSound("theme", Tone(110, 4 * config.sampleRate, config.sampleRate));
    mixer.PlayMusic("theme");
    mixer.SetListener({0, 30, -20}, {1, 0, 0});
    std::vector<float> out(2 * kFrames);
    int next = 0;
    for (auto _ : state) {
        // Keep every voice busy: start again whatever has ended (outside the timing).
        state.PauseTiming();
        while (mixer.ActiveVoices() < kVoices) {
            const float x = static_cast<float>(next % 9) * 5 - 20;
            mixer.Play("hit" + std::to_string(next % 4),
                       SoundPlay{.positional = true, .position = {x, 0, 0}, .pitch = pitch});
            ++next;
        }
        state.ResumeTiming();
        mixer.Mix(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["per_frame"] =
        benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["voices"] = mixer.ActiveVoices();
}

void BM_Mix32Voices(benchmark::State& state) { MixVoices(state, 1); }
BENCHMARK(BM_Mix32Voices);

void BM_Mix32VoicesPitched(benchmark::State& state) { MixVoices(state, 1.0594631f); }
BENCHMARK(BM_Mix32VoicesPitched);

}  // namespace
