#include "content/SoundData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <set>

#include "content/DataFile.h"
#include "platform/BuiltForSize.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace Content {
namespace {

using json = nlohmann::json;
using namespace Platform;

constexpr std::size_t kMaxNotes = 1024;
constexpr float kMaxGain = 4.0f;
constexpr float kMaxEnvelopeSeconds = kMaxSoundSeconds;

std::string Seconds(float s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(s));
    return text;
}

std::string Range(float lo, float hi) {
    char text[64];
    std::snprintf(text, sizeof text, "must be a number from %g to %g", static_cast<double>(lo),
                  static_cast<double>(hi));
    return text;
}

class Reader {
public:
    Reader(std::string file, DataErrors& errors) : file_(std::move(file)), errors_(errors) {}

    void Error(const std::string& pointer, const std::string& reason) {
        errors_.push_back(DataError{file_, pointer, reason});
    }

    bool Object(const json& j, const std::string& pointer, std::initializer_list<const char*> allowed) {
        if (!j.is_object()) {
            Error(pointer, "must be an object");
            return false;
        }
        const std::set<std::string> keys(allowed.begin(), allowed.end());
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!keys.count(it.key())) Error(PointerAppend(pointer, it.key()), "unknown key");
        return true;
    }

    const json* Required(const json& object, const char* key, const std::string& pointer) {
        auto it = object.find(key);
        if (it == object.end()) {
            Error(PointerAppend(pointer, key), "missing");
            return nullptr;
        }
        return &*it;
    }

    bool Number(const json& j, const std::string& pointer, float lo, float hi, float& out) {
        if (!j.is_number() || !std::isfinite(j.get<double>()) || j.get<double>() < lo || j.get<double>() > hi) {
            Error(pointer, Range(lo, hi));
            return false;
        }
        out = j.get<float>();
        return true;
    }

    // An optional number: the default stays when the key is absent.
    void Optional(const json& object, const char* key, const std::string& pointer, float lo, float hi, float& out) {
        if (auto it = object.find(key); it != object.end()) Number(*it, PointerAppend(pointer, key), lo, hi, out);
    }

    void ReadLayer(const json& j, const std::string& at, SoundLayer& layer) {
        if (!Object(j, at, {"wave", "hz", "sweep", "env", "gain", "delay"})) return;
        if (const json* wave = Required(j, "wave", at)) {
            bool known = false;
            for (auto w : {Waveform::Sine, Waveform::Square, Waveform::Triangle, Waveform::Saw, Waveform::Noise})
                if (wave->is_string() && *wave == WaveformName(w)) layer.wave = w, known = true;
            if (!known) Error(at + "/wave", "must be one of sine, square, triangle, saw, noise");
        }
        if (const json* hz = Required(j, "hz", at)) {
            if (hz->is_array() && hz->size() == 2) {
                Number((*hz)[0], at + "/hz/0", kMinSoundHz, kMaxSoundHz, layer.startHz);
                Number((*hz)[1], at + "/hz/1", kMinSoundHz, kMaxSoundHz, layer.endHz);
            } else if (hz->is_number()) {
                if (Number(*hz, at + "/hz", kMinSoundHz, kMaxSoundHz, layer.startHz)) layer.endHz = layer.startHz;
            } else {
                Error(at + "/hz", "must be a pitch in Hz or a sweep [start, end]");
            }
        }
        if (auto it = j.find("sweep"); it != j.end()) {
            if (*it == "linear")
                layer.sweep = PitchSweep::Linear;
            else if (*it == "exponential")
                layer.sweep = PitchSweep::Exponential;
            else
                Error(at + "/sweep", "must be linear or exponential");
        }
        if (const json* env = Required(j, "env", at)) {
            if (!env->is_array() || env->size() != 5) {
                Error(at + "/env", "must be [attack, decay, sustain, hold, release] (seconds; sustain 0..1)");
            } else {
                auto& e = layer.envelope;
                float* parts[] = {&e.attack, &e.decay, &e.sustain, &e.hold, &e.release};
                for (std::size_t i = 0; i < 5; ++i)
                    Number((*env)[i], PointerAppend(at + "/env", i), 0.0f, i == 2 ? 1.0f : kMaxEnvelopeSeconds,
                           *parts[i]);
            }
        }
        Optional(j, "gain", at, 0.0f, kMaxGain, layer.gain);
        Optional(j, "delay", at, 0.0f, kMaxSoundSeconds, layer.delay);
    }

    void ReadRecipe(const json& j, const std::string& at, SoundRecipe& recipe, float defaultPeak) {
        recipe.peak = defaultPeak;
        if (!Object(j, at, {"layers", "peak", "seed"})) return;
        Optional(j, "peak", at, 0.01f, 1.0f, recipe.peak);
        if (auto it = j.find("seed"); it != j.end()) {
            if (it->is_number_unsigned() && it->get<std::uint64_t>() <= 0xffffffffu)
                recipe.seed = it->get<std::uint32_t>();
            else
                Error(at + "/seed", "must be a whole number from 0 to 4294967295");
        }
        const json* layers = Required(j, "layers", at);
        if (!layers) return;
        if (!layers->is_array() || layers->empty() || layers->size() > kMaxSoundLayers) {
            Error(at + "/layers", "must be a list of 1 to " + std::to_string(kMaxSoundLayers) + " layers");
            return;
        }
        recipe.layers.resize(layers->size());
        for (std::size_t i = 0; i < layers->size(); ++i)
            ReadLayer((*layers)[i], PointerAppend(at + "/layers", i), recipe.layers[i]);
        if (const float s = RecipeSeconds(recipe); s > kMaxSoundSeconds)
            Error(at, "lasts " + Seconds(s) + "; a sound lasts at most " + Seconds(kMaxSoundSeconds));
        else if (s <= 0)
            Error(at, "lasts no time: give a layer an envelope");
    }

    void ReadMusic(const json& j, const std::string& at, MusicLoop& loop) {
        if (!Object(j, at, {"tempo", "beats", "peak", "instrument", "notes"})) return;
        if (const json* tempo = Required(j, "tempo", at)) Number(*tempo, at + "/tempo", 30.0f, 300.0f, loop.tempo);
        if (const json* beats = Required(j, "beats", at)) Number(*beats, at + "/beats", 1.0f, 256.0f, loop.beats);
        Optional(j, "peak", at, 0.01f, 1.0f, loop.peak);
        if (const float s = loop.beats * 60.0f / loop.tempo; s > kMaxMusicSeconds)
            Error(at + "/beats",
                  "the loop lasts " + Seconds(s) + "; a loop lasts at most " + Seconds(kMaxMusicSeconds));
        if (const json* instrument = Required(j, "instrument", at))
            ReadRecipe(*instrument, at + "/instrument", loop.instrument, 1.0f);
        const json* notes = Required(j, "notes", at);
        if (!notes) return;
        if (!notes->is_array() || notes->empty() || notes->size() > kMaxNotes) {
            Error(at + "/notes", "must be a list of 1 to " + std::to_string(kMaxNotes) + " notes");
            return;
        }
        loop.notes.resize(notes->size());
        for (std::size_t i = 0; i < notes->size(); ++i) {
            const json& n = (*notes)[i];
            const std::string np = PointerAppend(at + "/notes", i);
            if (!n.is_array() || n.size() < 3 || n.size() > 4) {
                Error(np, "must be [beat, midi note, beats held] or [beat, midi note, beats held, gain]");
                continue;
            }
            MusicNote& note = loop.notes[i];
            Number(n[0], np + "/0", 0.0f, std::max(0.0f, loop.beats - 0.001f), note.beat);
            Number(n[1], np + "/1", 24.0f, 108.0f, note.midi);
            Number(n[2], np + "/2", 0.01f, loop.beats, note.beats);
            if (n.size() == 4) Number(n[3], np + "/3", 0.0f, kMaxGain, note.gain);
        }
    }

    template <class T, class ReadOne>
    void ReadNamed(const json& document, const char* key, const std::vector<std::string>& names,
                   std::map<std::string, T>& out, ReadOne readOne) {
        const std::string at = PointerAppend("", key);
        const json* section = Required(document, key, "");
        if (!section) return;
        if (!section->is_object()) {
            Error(at, "must be an object of named entries");
            return;
        }
        for (auto it = section->begin(); it != section->end(); ++it)
            if (std::find(names.begin(), names.end(), it.key()) == names.end())
                Error(PointerAppend(at, it.key()), "unknown name; the game plays: " + Join(names));
        for (const auto& name : names) {
            auto it = section->find(name);
            if (it == section->end()) {
                Error(PointerAppend(at, name), "missing");
                continue;
            }
            readOne(*it, PointerAppend(at, name), out[name]);
        }
    }

private:
    static std::string Join(const std::vector<std::string>& names) {
        std::string all;
        for (const auto& n : names) all += (all.empty() ? "" : ", ") + n;
        return all;
    }

    std::string file_;
    DataErrors& errors_;
};

}  // namespace

const std::vector<std::string>& SoundNames() {
    static const std::vector<std::string> names = {"recruit",
                                                   "swordHit",
                                                   "arrowShot",
                                                   "wizardBolt",
                                                   "miss",
                                                   "death",
                                                   "playerKill",
                                                   "carrierAppears",
                                                   "pickupSpeed",
                                                   "pickupShield",
                                                   "pickupDamage",
                                                   "pickupChangeSword",
                                                   "pickupChangeArcher",
                                                   "pickupChangeWizard",
                                                   "boostStart",
                                                   "boostEnd",
                                                   "crowdWiped",
                                                   "win",
                                                   "lose",
                                                   "menuTap",
                                                   "menuToggle"};
    return names;
}

const std::vector<std::string>& MusicNames() {
    static const std::vector<std::string> names = {"menu", "match"};
    return names;
}

bool ReadSounds(const json& document, const std::string& file, SoundBank& bank, DataErrors& errors) {
    const std::size_t before = errors.size();
    Reader reader(file, errors);
    if (!reader.Object(document, "", {"sounds", "music"})) return false;
    reader.ReadNamed(document, "sounds", SoundNames(), bank.sounds,
                     [&](const json& j, const std::string& at, SoundRecipe& r) { reader.ReadRecipe(j, at, r, 0.8f); });
    reader.ReadNamed(document, "music", MusicNames(), bank.music,
                     [&](const json& j, const std::string& at, MusicLoop& m) { reader.ReadMusic(j, at, m); });
    return errors.size() == before;
}

bool LoadSounds(const std::filesystem::path& dataDir, const std::string& relative, SoundBank& bank,
                DataErrors& errors) {
    const std::string file = (dataDir / relative).string();
    std::string reason;
    auto text = ReadDataFile(dataDir, relative, kMaxDataFileBytes, reason);
    if (!text) {
        errors.push_back(DataError{file, "", reason});
        return false;
    }
    const std::size_t before = errors.size();
    auto parsed = ParseDataJson(*text, file, errors);
    if (!parsed) return false;
    return ReadSounds(*parsed, file, bank, errors) && errors.size() == before;
}

}  // namespace Content

THRONG_BUILT_FOR_SIZE_END
