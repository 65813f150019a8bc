#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/Mixer.h"
#include "support/TempDir.h"

namespace {

using Platform::AudioDevice;
using Platform::Mixer;

// Every test of this program that opens a device gets OpenAL Soft's wave-file
// writer, never the machine's speakers: set before main, as OpenAL reads its
// configuration once, at the first call.
struct WaveOutput {
    TestSupport::TempDir dir{"audio"};
    std::string file = (dir / "out.wav").string();
    WaveOutput() {
        std::ofstream((dir / "alsoft.conf").string())
            << "[general]\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n[wave]\nfile = " << file << "\n";
        setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
    }
};
WaveOutput wave;

// Pumps until `done` or a generous bound; the device plays in real time.
bool PumpUntil(AudioDevice& device, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        device.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The int16 samples of a finished wave file's "data" chunk.
std::vector<std::int16_t> WaveSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = bytes.find("data");
    if (at == std::string::npos || at + 8 > bytes.size()) return {};
    std::vector<std::int16_t> samples((bytes.size() - at - 8) / 2);
    std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
    return samples;
}

std::vector<float> Tone(float seconds, float amplitude) {
    std::vector<float> out(static_cast<std::size_t>(seconds * 44100));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * std::sin(2 * 3.14159265f * 441.0f * static_cast<float>(i) / 44100.0f);
    return out;
}

}  // namespace

TEST(AudioDeviceTest, ADeviceNoMachineHasIsRefusedWithItsName) {
    Mixer mixer;
    std::string why;
    EXPECT_EQ(AudioDevice::Open(mixer, {.device = "no such device"}, &why), nullptr);
    EXPECT_NE(why.find("no such device"), std::string::npos) << why;
    EXPECT_EQ(AudioDevice::Open(mixer, {.buffers = 1}, &why), nullptr);
    EXPECT_NE(why.find("2 buffers"), std::string::npos) << why;
}

// The mixer's samples reach the device as 16-bit stereo at its level, buffer
// after buffer, and a source that ran dry starts again at the next Pump.
TEST(AudioDeviceTest, StreamsTheMixerToTheDeviceAndRestartsWhenItRunsDry) {
    Mixer mixer;
    mixer.AddSound("tone", Tone(1.0f, 0.5f));
    {
        std::string why;
        auto device = AudioDevice::Open(mixer, {}, &why);
        ASSERT_NE(device, nullptr) << why;
        EXPECT_EQ(device->Name(), "Wave File Writer");
        EXPECT_EQ(device->stats().buffersMixed, 4);  // the queue's first fill
        EXPECT_EQ(device->stats().buffers, 4);
        mixer.Play("tone", {.priority = Platform::SoundPriority::Interface});

        // A quarter of a second of sound, refilled as it plays.
        ASSERT_TRUE(PumpUntil(*device, [&] { return device->stats().buffersMixed >= 4 + 11; }));
        EXPECT_EQ(device->stats().restarts, 0);

        // Not pumped for longer than the queue lasts: it stops, and the next
        // Pump starts it again. After a slow frame, with a buffer more, up to
        // the most allowed; after a pause (a hidden page) as it was.
        const auto runDry = [&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (device->Playing() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_FALSE(device->Playing());
        };
        for (int dry = 1; dry <= 2; ++dry) {
            SCOPED_TRACE(dry);
            device->Pump();  // the frame before
            runDry();
            device->Pump();
            EXPECT_TRUE(device->Playing());
            EXPECT_EQ(device->stats().restarts, dry);
            EXPECT_EQ(device->stats().buffers, 4 + dry);
        }
        runDry();
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        device->Pump();
        EXPECT_TRUE(device->Playing());
        EXPECT_EQ(device->stats().restarts, 3);
        EXPECT_EQ(device->stats().buffers, 6) << "as it was";
    }
    // Closed, the device has finished the file.
    const std::vector<std::int16_t> samples = WaveSamples(wave.file);
    ASSERT_GT(samples.size(), 2u * 44100 / 10);
    int peak = 0;
    for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // 0.5 of full scale, however OpenAL spreads a stereo source over two speakers.
    EXPECT_GT(peak, 32767 / 4);
    EXPECT_LT(peak, 32767 * 3 / 4);
}
