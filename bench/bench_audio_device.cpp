// What sound costs the window: making every sound of the data at start-up
// (what the host does before the menu shows; a page does it at the first tap),
// and the device's Pump in a 60 Hz frame with 32 voices playing: the mixing of
// the buffers the device has finished, their conversion to 16 bits and
// OpenAL's calls. The device is OpenAL Soft's "null" output, which plays in
// real time like a sound card; each Pump is timed alone, a display frame apart.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "content/SoundData.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/Synth.h"

namespace {

using namespace Platform;
using Clock = std::chrono::steady_clock;

Content::SoundBank BundledSounds() {
    Content::SoundBank bank;
    Content::DataErrors errors;
    if (!Content::LoadSounds(THRONG_DEFAULT_DATA_DIR, "sounds.json", bank, errors)) std::abort();
    return bank;
}

void BM_MakeEverySound(benchmark::State& state) {
    const Content::SoundBank bank = BundledSounds();
    for (auto _ : state) {
        Mixer mixer;
        for (const auto& [name, recipe] : bank.sounds) mixer.AddSound(name, RenderSound(recipe));
        for (const auto& [name, loop] : bank.music) mixer.AddSound(name, RenderMusic(loop));
        benchmark::DoNotOptimize(mixer.FindSound("match"));
    }
    state.counters["sounds"] = static_cast<double>(bank.sounds.size() + bank.music.size());
}
BENCHMARK(BM_MakeEverySound)->Unit(benchmark::kMillisecond);

void BM_PumpA60HzFrame(benchmark::State& state) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    const Content::SoundBank bank = BundledSounds();
    MixerConfig config;
    config.rateLimitCount = 64;
    Mixer mixer(config);
    for (const auto& [name, recipe] : bank.sounds) mixer.AddSound(name, RenderSound(recipe));
    for (const auto& [name, loop] : bank.music) mixer.AddSound(name, RenderMusic(loop));
    mixer.PlayMusic("match");
    std::string why;
    auto device = AudioDevice::Open(mixer, {}, &why);
    if (!device) {
        state.SkipWithError(why.c_str());
        return;
    }
    const std::string names[] = {"swordHit", "arrowShot", "wizardBolt", "death"};
    int next = 0;
    for (auto _ : state) {
        while (mixer.ActiveVoices() < 32)
            mixer.Play(names[next++ % 4], SoundPlay{.positional = true, .position = {float(next % 9) * 5 - 20, 0, 0}});
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
        const auto began = Clock::now();
        device->Pump();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - began).count());
    }
    state.counters["buffers"] = static_cast<double>(device->stats().buffersMixed);
    state.counters["restarts"] = device->stats().restarts;
}
BENCHMARK(BM_PumpA60HzFrame)->UseManualTime()->Iterations(180)->Unit(benchmark::kMicrosecond);

}  // namespace
