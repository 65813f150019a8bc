// Sounds the game makes itself: a recipe of a few layers (an oscillator or
// filtered noise, each with its own envelope, pitch sweep, gain and delay)
// rendered to mono float samples at kSoundSampleRate, peak-normalised.
//
// Use: fill a SoundRecipe (content reads them from data/sounds.json), call
// RenderSound once at start-up and hand the samples to the mixer. A MusicLoop
// is a list of notes played by one instrument recipe; RenderMusic gives exactly
// one loop, with the tails of the last notes folded onto its start so it loops
// without a click. Rendering is deterministic: the same recipe gives the same
// samples on every run (noise comes from the recipe's seed, not a clock).
// Does not: play, mix, resample or pan (that is the mixer's job).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {

inline constexpr int kSoundSampleRate = 44100;     // samples per second, mono
inline constexpr float kMaxSoundSeconds = 3.0f;    // a longer effect is an authoring mistake
inline constexpr float kMaxMusicSeconds = 60.0f;   // one loop
inline constexpr std::size_t kMaxSoundLayers = 8;  // per recipe
inline constexpr float kMinSoundHz = 20.0f;
inline constexpr float kMaxSoundHz = 20000.0f;

enum class Waveform : std::uint8_t { Sine, Square, Triangle, Saw, Noise };
enum class PitchSweep : std::uint8_t { Exponential, Linear };

// Lower-camel names as authored ("sine", "noise"); nullptr-free.
const char* WaveformName(Waveform wave);
const char* PitchSweepName(PitchSweep sweep);

// Times in seconds; the level rises 0 -> 1 over attack, falls to sustain over
// decay, stays for hold, then falls to 0 over release.
struct SoundEnvelope {
    float attack = 0.005f;
    float decay = 0.1f;
    float sustain = 0.0f;  // level 0..1
    float hold = 0.0f;
    float release = 0.05f;
};

struct SoundLayer {
    Waveform wave = Waveform::Sine;
    float startHz = 440.0f;  // pitch (noise: the low-pass cutoff) at the start of the envelope
    float endHz = 440.0f;    // ... and at its end
    PitchSweep sweep = PitchSweep::Exponential;
    float gain = 1.0f;   // relative to the other layers, before the peak is set
    float delay = 0.0f;  // seconds of silence before the envelope starts
    SoundEnvelope envelope;
};

struct SoundRecipe {
    std::vector<SoundLayer> layers;
    float peak = 0.8f;       // largest |sample| of the result, 0..1
    std::uint32_t seed = 1;  // for noise layers
};

struct MusicNote {
    float beat = 0;   // start, in beats from the loop's start
    float beats = 1;  // length held, in beats (the release follows)
    float midi = 69;  // pitch as a MIDI note number (69 = A4 = 440 Hz)
    float gain = 1;   // relative loudness
};

// The instrument is authored at A4: each note scales its layers' pitches by
// noteHz / 440 and holds its envelope's sustain for the note's length.
struct MusicLoop {
    float tempo = 120;  // beats per minute
    float beats = 16;   // loop length in beats
    SoundRecipe instrument;
    std::vector<MusicNote> notes;
    float peak = 0.3f;  // quieter than the effects
};

float LayerSeconds(const SoundLayer& layer);     // delay + the whole envelope
float RecipeSeconds(const SoundRecipe& recipe);  // the longest layer
float NoteHz(float midi);

// The recipe's samples: RecipeSeconds long (rounded up to a sample), with the
// largest |sample| equal to recipe.peak (all zero if every layer is silent).
std::vector<float> RenderSound(const SoundRecipe& recipe);

// Exactly one loop: beats * 60 / tempo seconds.
std::vector<float> RenderMusic(const MusicLoop& loop);

}  // namespace Platform
