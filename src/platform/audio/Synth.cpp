/*
 * Renders layered oscillator and noise recipes, and loops of notes played on them, into sample
 * buffers. AddLayer does the shared work: it sums one layer into a buffer, sample by sample, as
 * waveform times envelope times gain. SetPeak runs last over the finished sum, so layer and note
 * gains matter only relative to each other. RenderMusic builds each note in a scratch buffer, then
 * adds it into the loop with wrapped indices. No state is kept between calls.
 */
#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace Platform {
namespace {

constexpr double kTwoPi = 6.283185307179586;

float EnvelopeSeconds(const SoundEnvelope& e) { return e.attack + e.decay + e.hold + e.release; }

float EnvelopeLevel(const SoundEnvelope& e, float t) {
    // Each stage takes its length off t, so the next starts at 0, and the strict comparisons skip
    // a zero-length stage before its division. With attack 0.005, decay 0.1 and sustain 0, t =
    // 0.055 is 0.05 into the decay and gives 0.5.
    if (t < 0) return 0;
    if (t < e.attack) return t / e.attack;
    t -= e.attack;
    if (t < e.decay) return 1.0f + (e.sustain - 1.0f) * (t / e.decay);
    t -= e.decay;
    if (t < e.hold) return e.sustain;
    t -= e.hold;
    if (t < e.release) return e.sustain * (1.0f - t / e.release);
    return 0;
}

// Deterministic white noise in [-1, 1] (xorshift32; a zero seed would stick at zero).
struct Noise {
    std::uint32_t state;
    explicit Noise(std::uint32_t seed) : state(seed == 0 ? 0x9e3779b9u : seed) {}
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// The step a square or saw makes once a cycle, smoothed over one sample either
// side (a polynomial band-limited step), so high notes do not alias into a hiss.
double StepCorrection(double phase, double step) {
    // Climbs from -1 to 0 just after the wrap, and from 0 to 1 just before it. Subtracted from a
    // saw, which jumps from 1 to -1, it brings both sides to 0 there. The two ranges cannot
    // overlap, as step is at most 20000 / 44100, about 0.45.
    if (phase < step) {
        const double t = phase / step;
        return t + t - t * t - 1.0;
    }
    if (phase > 1.0 - step) {
        const double t = (phase - 1.0) / step;
        return t * t + t + t + 1.0;
    }
    return 0;
}

// One sample of a periodic wave at `phase` (0..1); `step` is the phase advance per sample.
double Wave(Waveform wave, double phase, double step) {
    switch (wave) {
        case Waveform::Sine: return std::sin(kTwoPi * phase);
        case Waveform::Square: {
            // The square's falling edge lies half a cycle on, so it needs a shifted phase and the
            // opposite sign.
            const double half = phase + 0.5 - std::floor(phase + 0.5);
            return (phase < 0.5 ? 1.0 : -1.0) + StepCorrection(phase, step) - StepCorrection(half, step);
        }
        case Waveform::Triangle: return 1.0 - 4.0 * std::abs(phase - 0.5);
        case Waveform::Saw: return 2.0 * phase - 1.0 - StepCorrection(phase, step);
        case Waveform::Noise: break;
    }
    return 0;
}

// Adds one layer, scaled by `scale`, into out starting at out[0].
void AddLayer(const SoundLayer& layer, std::uint32_t seed, float scale, std::vector<float>& out) {
    const float envSeconds = EnvelopeSeconds(layer.envelope);
    const auto first = static_cast<std::size_t>(std::lround(std::max(0.0f, layer.delay) * kSoundSampleRate));
    const auto count = static_cast<std::size_t>(std::ceil(envSeconds * kSoundSampleRate));
    // The lower bound also keeps the pitch ratio and the noise scaling below from dividing by
    // zero.
    const double startHz = std::clamp(layer.startHz, kMinSoundHz, kMaxSoundHz);
    const double endHz = std::clamp(layer.endHz, kMinSoundHz, kMaxSoundHz);
    const bool steady = startHz == endHz;  // most notes: no per-sample pitch work
    const double steadyCutoff = 1.0 - std::exp(-kTwoPi * startHz / kSoundSampleRate);
    Noise noise(seed);
    double phase = 0;
    double low = 0;  // the noise's low-pass state
    // A rounded delay plus a rounded-up envelope can pass the buffer's end: 0.6 and 1.3 samples
    // give 1 + 2 against a length of 2. The size check drops the extra sample.
    for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kSoundSampleRate;
        const double u = envSeconds > 0 ? std::min(1.0, static_cast<double>(t) / envSeconds) : 0.0;
        // Halfway through the envelope, a sweep from 400 to 100 Hz is at 250 if linear and 200 if
        // exponential.
        const double hz = steady                              ? startHz
                          : layer.sweep == PitchSweep::Linear ? startHz + (endHz - startHz) * u
                                                              : startHz * std::pow(endHz / startHz, u);
        double v;
        if (layer.wave == Waveform::Noise) {
            // One-pole low-pass at hz, scaled back to white noise's loudness.
            const double a = steady ? steadyCutoff : 1.0 - std::exp(-kTwoPi * hz / kSoundSampleRate);
            low += a * (noise.Next() - low);
            v = low / std::sqrt(a / (2.0 - a));
        } else {
            const double step = hz / kSoundSampleRate;
            v = Wave(layer.wave, phase, step);
            // Phase is accumulated rather than computed from t, so a changing pitch never makes
            // the wave jump.
            phase += step;
            phase -= std::floor(phase);
        }
        out[first + i] += static_cast<float>(v * EnvelopeLevel(layer.envelope, t) * layer.gain * scale);
    }
}

// Gives each layer of a recipe its own noise sequence; the unsigned arithmetic wraps by design of
// the type. The note is not an input, so a noise layer repeats the same sequence in each note of a
// loop.
std::uint32_t LayerSeed(std::uint32_t seed, std::size_t index) {
    return seed * 2654435761u + static_cast<std::uint32_t>(index) * 40503u + 1u;
}

void SetPeak(std::vector<float>& samples, float peak) {
    float largest = 0;
    for (float s : samples) largest = std::max(largest, std::abs(s));
    // A silent or infinite peak gives no usable scale, so the result is silence.
    if (largest <= 0 || !std::isfinite(largest)) {
        std::fill(samples.begin(), samples.end(), 0.0f);
        return;
    }
    const float scale = std::clamp(peak, 0.0f, 1.0f) / largest;
    for (float& s : samples) s = std::clamp(s * scale, -1.0f, 1.0f);
}

}  // namespace

const char* WaveformName(Waveform wave) {
    switch (wave) {
        case Waveform::Sine: return "sine";
        case Waveform::Square: return "square";
        case Waveform::Triangle: return "triangle";
        case Waveform::Saw: return "saw";
        case Waveform::Noise: return "noise";
    }
    return "?";
}

const char* PitchSweepName(PitchSweep sweep) { return sweep == PitchSweep::Linear ? "linear" : "exponential"; }

float LayerSeconds(const SoundLayer& layer) { return std::max(0.0f, layer.delay) + EnvelopeSeconds(layer.envelope); }

float RecipeSeconds(const SoundRecipe& recipe) {
    float longest = 0;
    for (const auto& layer : recipe.layers) longest = std::max(longest, LayerSeconds(layer));
    return longest;
}

float NoteHz(float midi) { return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f); }

std::vector<float> RenderSound(const SoundRecipe& recipe) {
    std::vector<float> out(static_cast<std::size_t>(std::ceil(RecipeSeconds(recipe) * kSoundSampleRate)), 0.0f);
    for (std::size_t i = 0; i < recipe.layers.size(); ++i)
        AddLayer(recipe.layers[i], LayerSeed(recipe.seed, i), 1.0f, out);
    SetPeak(out, recipe.peak);
    return out;
}

std::vector<float> RenderMusic(const MusicLoop& loop) {
    const double beatSamples = loop.tempo > 0 ? 60.0 / loop.tempo * kSoundSampleRate : 0.0;
    const auto length = static_cast<std::size_t>(std::lround(std::max(0.0f, loop.beats) * beatSamples));
    std::vector<float> out(length, 0.0f);
    // Also covers a tempo of zero or less, and must come before the % length below.
    if (length == 0) return out;
    std::vector<float> note;
    for (std::size_t n = 0; n < loop.notes.size(); ++n) {
        const MusicNote& played = loop.notes[n];
        const float ratio = NoteHz(played.midi) / 440.0f;
        const float heldSeconds = static_cast<float>(std::max(0.0f, played.beats) * beatSamples / kSoundSampleRate);
        SoundRecipe recipe = loop.instrument;
        for (auto& layer : recipe.layers) {
            layer.startHz *= ratio;
            layer.endHz *= ratio;
            auto& e = layer.envelope;
            // Stretches the hold so that the release starts when the note's beats end: one beat at
            // 120 per minute is 0.5 s, so attack 0.005 and decay 0.1 leave a hold of 0.395. A
            // longer authored hold wins.
            e.hold = std::max(e.hold, heldSeconds - e.attack - e.decay);
        }
        note.assign(static_cast<std::size_t>(std::ceil(RecipeSeconds(recipe) * kSoundSampleRate)), 0.0f);
        for (std::size_t i = 0; i < recipe.layers.size(); ++i)
            AddLayer(recipe.layers[i], LayerSeed(recipe.seed, i), played.gain, note);
        // A start past the end wraps: beat 17 of a 16-beat loop sounds at beat 1.
        const auto start = static_cast<std::size_t>(std::lround(std::max(0.0f, played.beat) * beatSamples)) % length;
        for (std::size_t i = 0; i < note.size(); ++i) out[(start + i) % length] += note[i];
    }
    SetPeak(out, loop.peak);
    return out;
}

}  // namespace Platform
