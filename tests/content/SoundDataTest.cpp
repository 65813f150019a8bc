/*
 * Takes the bundled sound file through its whole path: loading into a bank, rendering to samples,
 * and refusal when a value is wrong. Good data is checked by length and peak, while bad data is
 * made by spoiling one thing at a time, either in a parsed document handed to the reader or in a
 * file on disk. One test runs the game's own binary on a spoiled copy of the data directory and
 * reads its exit code and stderr. The last test is disabled and only writes WAV files for a person
 * to hear. No state passes between tests.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "content/DataFile.h"
#include "content/SoundData.h"
#include "support/TempDir.h"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Puts a line break before each error, so a failed assertion shows one problem per line below its
// own message. No errors gives an empty string.
std::string All(const Content::DataErrors& errors) {
    std::string all;
    for (const auto& e : errors) all += "\n  " + e.ToString();
    return all;
}

// Parses the file afresh on each call, so a caller may damage its copy. A missing or malformed
// file makes the parser throw, which fails the calling test.
json Bundled() {
    std::ifstream in(fs::path(THRONG_DEFAULT_DATA_DIR) / "sounds.json");
    return json::parse(in);
}

// Measures distance from zero, so a trough of -0.8 counts as 0.8. Empty input gives 0.
float Peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::abs(v));
    return p;
}

}  // namespace

TEST(SoundData, EveryBundledSoundLoadsAndRendersShortAndAudible) {
    Content::SoundBank bank;
    Content::DataErrors errors;
    ASSERT_TRUE(Content::LoadSounds(THRONG_DEFAULT_DATA_DIR, "sounds.json", bank, errors)) << All(errors);
    // Comparing counts with the name lists keeps the loops below from passing on a bank that
    // loaded only in part.
    ASSERT_EQ(bank.sounds.size(), Content::SoundNames().size());
    ASSERT_EQ(bank.music.size(), Content::MusicNames().size());
    // Starts at full scale and falls to the lowest recipe peak. The music loop needs the final
    // value, so the effects have to be walked first.
    float quietestEffect = 1;
    for (const auto& [name, recipe] : bank.sounds) {
        SCOPED_TRACE(name);
        const auto samples = Platform::RenderSound(recipe);
        EXPECT_GT(samples.size(), 0.02 * Platform::kSoundSampleRate);
        EXPECT_LE(samples.size(), 2 * Platform::kSoundSampleRate);  // even the jingles stay short
        // The rendering has to reach the recipe's peak, not merely stay under it, so a silent or
        // clipped result fails too.
        EXPECT_NEAR(Peak(samples), recipe.peak, 1e-4f);
        quietestEffect = std::min(quietestEffect, recipe.peak);
    }
    for (const auto& [name, loop] : bank.music) {
        SCOPED_TRACE(name);
        const auto samples = Platform::RenderMusic(loop);
        EXPECT_GT(samples.size(), 4 * Platform::kSoundSampleRate);
        EXPECT_NEAR(Peak(samples), loop.peak, 1e-4f);
        EXPECT_LT(loop.peak, quietestEffect) << "music sits under every effect";
    }
}

TEST(SoundData, RefusesBadRecipesAtTheirPointer) {
    struct Case {
        const char* name;
        const char* pointer;  // into the bundled file
        json value;           // replaces it (null: removes it)
        // Kept apart from the edited pointer because a fault can belong to something larger: a 2.9
        // written to one envelope entry of "lose" is reported at the whole sound, whose total
        // length is what breaks the limit.
        std::string errorPointer;
        std::string reason;  // contains
    };
    // A valid layer, so that nine copies of it break only the limit of 8 and no error about a
    // layer's content joins in.
    const json layer = {{"wave", "sine"}, {"hz", 440}, {"env", {0.01, 0.1, 0, 0, 0.05}}};
    const Case cases[] = {
        {"unknown waveform", "/sounds/recruit/layers/0/wave", "kazoo", "/sounds/recruit/layers/0/wave",
         "must be one of sine"},
        {"negative duration", "/sounds/swordHit/layers/1/env/1", -0.1, "/sounds/swordHit/layers/1/env/1",
         "must be a number from 0"},
        {"negative delay", "/sounds/win/layers/2/delay", -1, "/sounds/win/layers/2/delay", "from 0"},
        {"missing field", "/sounds/miss/layers/0/env", nullptr, "/sounds/miss/layers/0/env", "missing"},
        {"missing sound", "/sounds/death", nullptr, "/sounds/death", "missing"},
        {"unknown sound", "/sounds/fanfare", json::object(), "/sounds/fanfare", "unknown name"},
        {"unknown key", "/sounds/death/layers/0/volume", 1, "/sounds/death/layers/0/volume", "unknown key"},
        {"too long a sound", "/sounds/lose/layers/3/env/3", 2.9, "/sounds/lose", "at most 3.00 s"},
        {"too many layers", "/sounds/menuTap/layers",
         json::array({layer, layer, layer, layer, layer, layer, layer, layer, layer}), "/sounds/menuTap/layers",
         "1 to 8 layers"},
        {"no layers", "/sounds/menuTap/layers", json::array(), "/sounds/menuTap/layers", "1 to 8 layers"},
        {"pitch out of hearing", "/sounds/recruit/layers/0/hz/1", 30000, "/sounds/recruit/layers/0/hz/1",
         "from 20 to 20000"},
        {"sustain above one", "/sounds/win/layers/3/env/2", 1.5, "/sounds/win/layers/3/env/2", "from 0 to 1"},
        {"bad sweep", "/sounds/arrowShot/layers/0/sweep", "cubic", "/sounds/arrowShot/layers/0/sweep",
         "linear or exponential"},
        {"note past the loop", "/music/menu/notes/0/0", 16, "/music/menu/notes/0/0", "must be a number"},
        {"short note row", "/music/match/notes/3", json::array({1, 60}), "/music/match/notes/3", "[beat, midi"},
        {"loop too long", "/music/menu/beats", 200, "/music/menu/beats", "at most 60.00 s"},
        {"missing instrument", "/music/match/instrument", nullptr, "/music/match/instrument", "missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an undamaged document, so edits never add up.
        json document = Bundled();
        const json::json_pointer at(c.pointer);
        // Removal has to go through the parent: for /sounds/miss/layers/0/env it finds layer 0 and
        // erases its key "env". Each null case therefore names an object key, not an array index.
        // Plain assignment also creates a key that is absent, which is how "fanfare" and "volume"
        // get in.
        if (c.value.is_null())
            document[at.parent_pointer()].erase(at.back());
        else
            document[at] = c.value;
        Content::SoundBank bank;
        Content::DataErrors errors;
        EXPECT_FALSE(Content::ReadSounds(document, "data/sounds.json", bank, errors));
        // One edit must give exactly one error, with no follow-on complaints. This one asserts
        // because the next lines read errors[0].
        ASSERT_EQ(errors.size(), 1u) << All(errors);
        EXPECT_EQ(errors[0].file, "data/sounds.json");
        EXPECT_EQ(errors[0].pointer, c.errorPointer) << All(errors);
        EXPECT_NE(errors[0].reason.find(c.reason), std::string::npos) << All(errors);
    }
}

TEST(SoundData, AFileThatIsNotJsonOrNotThereIsRefusedByName) {
    TestSupport::TempDir dir{"sounds"};
    // The unnamed stream closes at the end of the statement, so the cut-off JSON is on disk before
    // the loader opens it.
    std::ofstream(dir / "sounds.json") << "{\"sounds\": [";
    for (const char* file : {"sounds.json", "absent.json"}) {
        SCOPED_TRACE(file);
        Content::SoundBank bank;
        Content::DataErrors errors;
        EXPECT_FALSE(Content::LoadSounds(dir.Path(), file, bank, errors));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].file, (dir / file).string());
    }
}

// The manifest names the file, so --validate-data refuses a bad recipe (exit 2)
// before play, in the same words as every other data error.
TEST(SoundData, ValidationOfTheWholeDataRefusesABadRecipe) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> breakIt;
        std::string message;
    };
    const Case cases[] = {
        {"unknown waveform",
         [](const fs::path& dir) {
             // The reading stream is gone once this statement ends, so the file can be truncated
             // and rewritten below.
             json j = json::parse(std::ifstream(dir / "sounds.json"));
             j["sounds"]["recruit"]["layers"][0]["wave"] = "kazoo";
             std::ofstream(dir / "sounds.json") << j.dump();
         },
         "sounds.json: /sounds/recruit/layers/0/wave: must be one of"},
        {"no such file", [](const fs::path& dir) { fs::remove(dir / "sounds.json"); },
         "manifest.json: /sounds: \"sounds.json\": no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir temp{"sounds"};
        // The data sits in a subfolder, which keeps err.txt out of the directory being validated.
        const fs::path dir = temp / "data";
        fs::copy(THRONG_DEFAULT_DATA_DIR, dir, fs::copy_options::recursive);
        c.breakIt(dir);
        // A hang ends after 60 seconds with timeout's own code, 124, which cannot pass for the
        // expected 2.
        const std::string cmd = "timeout 60 " + std::string(THRONG_BINARY) + " --validate-data --data " + dir.string() +
                                " >/dev/null 2>" + (temp / "err.txt").string();
        const int status = std::system(cmd.c_str());
        std::ifstream in(temp / "err.txt");
        const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The value from system is a wait status, and its exit code means something only after a
        // normal exit.
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), 2) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// For listening, not checking: writes every bundled sound and loop as a WAV to
// /tmp/throng-sounds. Run with
//   build/dev/throng_tests --gtest_also_run_disabled_tests --gtest_filter='SoundData.DISABLED_*'
TEST(SoundData, DISABLED_WriteWavsToListenTo) {
    Content::SoundBank bank;
    Content::DataErrors errors;
    ASSERT_TRUE(Content::LoadSounds(THRONG_DEFAULT_DATA_DIR, "sounds.json", bank, errors)) << All(errors);
    const fs::path dir = "/tmp/throng-sounds";
    fs::create_directories(dir);
    auto write = [&](const std::string& name, const std::vector<float>& samples) {
        std::ofstream out(dir / (name + ".wav"), std::ios::binary);
        // Writes the lowest byte first, as WAV requires: 16 in four bytes becomes 16, 0, 0, 0.
        auto put = [&](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
        };
        const auto data = static_cast<std::uint32_t>(samples.size() * 2);
        out << "RIFF";
        // The RIFF size leaves out its own first 8 bytes of the 44-byte header. With 1000 samples,
        // data is 2000, this field is 2036 and the file is 2044 bytes long.
        put(36 + data, 4);
        out << "WAVEfmt ";
        // The format chunk is 16 bytes: PCM, one channel, the sample rate, then bytes per second
        // at two bytes a sample. The next line adds the 2-byte frame and 16 bits per sample.
        put(16, 4), put(1, 2), put(1, 2), put(Platform::kSoundSampleRate, 4), put(Platform::kSoundSampleRate * 2, 4);
        put(2, 2), put(16, 2);
        out << "data";
        put(data, 4);
        // Clamping comes before scaling so that a sample beyond 1 stays at 32767 instead of
        // wrapping to a negative value.
        for (float s : samples)
            put(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767))),
                2);
    };
    for (const auto& [name, recipe] : bank.sounds) write(name, Platform::RenderSound(recipe));
    // The prefix keeps a loop from overwriting an effect of the same name.
    for (const auto& [name, loop] : bank.music) write("music-" + name, Platform::RenderMusic(loop));
    std::printf("wrote %zu files to %s\n", bank.sounds.size() + bank.music.size(), dir.c_str());
}
