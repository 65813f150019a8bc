/*
 * Exercises JsonSettingsStore against real files in a temporary folder, and the functions that
 * choose where the settings file lives. The file tests mostly follow one path: put raw bytes or an
 * odd object at the path, open a store with a string stream for diagnostics, write a value, then
 * compare the disk, the values in memory and the exact report. Opening a store already has
 * effects, such as moving a bad file aside or clearing temporaries, so the files must be laid out
 * before the store is built. The path tests swap environment variables through ScopedEnv, which
 * puts them back on scope exit.
 */
#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/JsonSettingsStore.h"
#include "platform/SettingsStore.h"

namespace fs = std::filesystem;
using Platform::JsonSettingsStore;
using Platform::MemorySettingsStore;

namespace {

// Gives a test its own temporary folder and a default settings path inside it. Table tests point
// path at a subfolder per case, so that leftovers of one case can't affect the directory counts of
// the next.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override { path = dir / "settings.json"; }

    // The stream is a temporary destroyed at the end of the statement, so the bytes are flushed
    // and the file closed before a store opens it.
    void WriteRaw(const fs::path& where, const std::string& bytes) { std::ofstream(where, std::ios::binary) << bytes; }
    // A failed read comes back as text, so a comparison shows the reason instead of throwing.
    // ReadAll runs before the argument of value_or is built, which is why error is already filled
    // in there.
    std::string ReadRaw(const fs::path& where) {
        std::string error;
        return Platform::Files::ReadAll(where, &error).value_or("<unreadable: " + error + ">");
    }
    // Parsing throws on malformed JSON, which fails the test; the kill test parses with exceptions
    // off instead, since it expects to meet a missing file.
    nlohmann::json ReadJson(const fs::path& where) { return nlohmann::json::parse(ReadRaw(where)); }

    // Counts newlines, so a report without its closing newline counts as 0 lines, not 1.
    std::size_t LineCount(const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    // Must stay declared before dir: members are initialised in declaration order, and dir is
    // taken from temp.
    TestSupport::TempDir temp{"settings"};
    fs::path dir = temp.Path();
    fs::path path;
};

TEST_F(SettingsFile, ValuesSurviveReopening) {
    // Neither "not" nor "yet" exists, so the save has to create the missing parent folders.
    const fs::path nested = dir / "not" / "yet" / "settings.json";
    std::ostringstream diagnostics;
    {
        JsonSettingsStore store(nested, diagnostics);
        EXPECT_FALSE(store.HasKey("sound"));
        EXPECT_EQ(store.GetInt("sound", 7), 7);
        store.SetInt("sound", 1);
        store.SetInt("level", -42);
        store.SetString("name", "Ada \xC3\xA9");
        store.SetString("gone", "x");
        store.DeleteKey("gone");
    }
    // The first store is already destroyed, so these values can only have come from the file.
    JsonSettingsStore reopened(nested, diagnostics);
    EXPECT_EQ(reopened.GetInt("sound"), 1);
    EXPECT_EQ(reopened.GetInt("level"), -42);
    EXPECT_EQ(reopened.GetString("name"), "Ada \xC3\xA9");
    EXPECT_FALSE(reopened.HasKey("gone"));
    EXPECT_EQ(diagnostics.str(), "");
    // No temporary siblings left behind by the atomic writes.
    EXPECT_EQ(std::distance(fs::directory_iterator(nested.parent_path()), fs::directory_iterator()), 1);
}

// Both stores must agree on what a mistyped read returns, or tests with the
// memory double would hide faults the player hits.
TEST_F(SettingsFile, WrongTypeReadsGiveTheDefault) {
    MemorySettingsStore memory;
    std::ostringstream diagnostics;
    JsonSettingsStore json(path, diagnostics);
    // The casts give both pointers one type; a braced list of two different pointer types would
    // not compile in a range for.
    for (Platform::ISettingsStore* store :
         {static_cast<Platform::ISettingsStore*>(&memory), static_cast<Platform::ISettingsStore*>(&json)}) {
        store->SetInt("number", 5);
        store->SetString("text", "5");
        // No conversion is made either way: the number 5 is not read as text, nor the text "5" as
        // a number.
        EXPECT_EQ(store->GetString("number", "dflt"), "dflt");
        EXPECT_EQ(store->GetInt("text", -1), -1);
        EXPECT_TRUE(store->HasKey("text"));
        store->SetString("number", "now text");  // a key may change type
        EXPECT_EQ(store->GetInt("number", 3), 3);
        EXPECT_EQ(store->GetString("number"), "now text");
    }
}

TEST_F(SettingsFile, HandEditedValuesOutsideIntRangeReadAsDefaultAndSurviveSaves) {
    // The values sit on both sides of the int limits: 2147483647 is the largest int and 2147483648
    // one past it. "huge" is the largest unsigned 64-bit number, so it does not fit a signed
    // 64-bit integer either.
    WriteRaw(path, R"({"ok": -7, "max": 2147483647, "min": -2147483648, "tooBig": 2147483648,
                       "tooSmall": -2147483649, "huge": 18446744073709551615, "fraction": 1.5,
                       "whole": 2.0, "flag": true, "nothing": null, "list": [1], "object": {"a": 1}})");
    std::ostringstream diagnostics;
    JsonSettingsStore store(path, diagnostics);
    EXPECT_EQ(diagnostics.str(), "");
    EXPECT_EQ(store.GetInt("ok", 9), -7);
    EXPECT_EQ(store.GetInt("max", 9), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would be of
    // a wider type.
    EXPECT_EQ(store.GetInt("min", 9), -2147483647 - 1);
    // "whole" is here because the parser keeps 2.0 as floating point, and a floating-point value
    // is not taken as an int even when it has no fraction. The key still counts as present.
    for (const char* key : {"tooBig", "tooSmall", "huge", "fraction", "whole", "flag", "nothing", "list", "object"}) {
        EXPECT_TRUE(store.HasKey(key)) << key;
        EXPECT_EQ(store.GetInt(key, 9), 9) << key;
        EXPECT_EQ(store.GetString(key, "d"), "d") << key;
    }

    // A change to one key saves the whole document, so values the store can't hand out must still
    // be written back unaltered.
    store.SetInt("new", 1);
    const nlohmann::json saved = ReadJson(path);
    EXPECT_EQ(saved["object"], nlohmann::json({{"a", 1}}));
    EXPECT_EQ(saved["huge"], nlohmann::json(18446744073709551615ull));
    EXPECT_EQ(saved["new"], 1);
}

TEST_F(SettingsFile, InvalidUtf8IsSavedWithReplacementCharacters) {
    std::ostringstream diagnostics;
    {
        JsonSettingsStore store(path, diagnostics);
        store.SetInt("kept", 3);
        // The byte FF can't occur in UTF-8, and the JSON library's default dump throws on it, so
        // the save has to ask for replacement. The literal is split because "b" is a hex digit and
        // would be read as part of the escape.
        EXPECT_NO_THROW(store.SetString("name",
                                        "a\xFF"
                                        "b"));
        // The replacement touches what is written, not the value in memory; the change shows after
        // reopening.
        EXPECT_EQ(store.GetString("name"),
                  "a\xFF"
                  "b");
    }
    EXPECT_EQ(diagnostics.str(), "");
    JsonSettingsStore reopened(path, diagnostics);
    EXPECT_EQ(reopened.GetString("name"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(reopened.GetInt("kept"), 3);
}

// Builds an object whose total nesting is depth: for 3, two brackets open and close inside the
// object, giving {"x": [[]]}. Depth must be at least 1, as depth - 1 becomes an unsigned count.
std::string Nested(int depth) {
    // {"x": [[...]]}: the object is one level, each array one more.
    return R"({"x": )" + std::string(static_cast<std::size_t>(depth - 1), '[') +
           std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
}

TEST_F(SettingsFile, BadFilesAreReportedOnceKeptAndReplacedByDefaults) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // expected within the report
    };
    // The garbage text needs an explicit length because it holds a NUL: 2 bytes, 8 of "not json",
    // the NUL and the literal's own terminator make 12. 1e309 is valid JSON but beyond the largest
    // double, about 1.8e308. In the "too big" case the padding alone fills the limit, so the text
    // around it goes over.
    const Case cases[] = {
        {"garbage", std::string("\x01\xFFnot json\x00", 12), "parse error"},
        {"truncated", R"({"sound": 1, "name": "Ad)", "parse error"},
        {"array", "[1, 2, 3]", "expected a JSON object, found array"},
        {"string", R"("sound")", "expected a JSON object, found string"},
        {"empty", "", "parse error"},
        {"beyond double range", R"({"Volume": 1e309, "sound": 1})", "number overflow"},
        {"beyond double range, negative, nested", R"({"sound": 1, "a": [{"b": -1e400}]})", "number overflow"},
        {"one level too deep", Nested(JsonSettingsStore::kMaxDepth + 1), "nested deeper than 64 levels"},
        {"100,000 deep", Nested(100000), "nested deeper than 64 levels"},
        {"too big", R"({"sound": 1, "pad": ")" + std::string(JsonSettingsStore::kMaxBytes, ' ') + "\"}",
         "larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path here = dir / c.name;
        fs::create_directory(here);
        path = here / "settings.json";
        // Taking the first copy name in advance forces the store on to ".corrupt.1" and shows
        // whether it would overwrite an earlier copy.
        const fs::path older = here / "settings.json.corrupt";
        WriteRaw(older, "an older bad file");
        WriteRaw(path, c.bytes);

        std::ostringstream diagnostics;
        // The bad file is dealt with while the store is being built, so all checks up to the next
        // SetInt see the recovery with no save mixed in.
        JsonSettingsStore store(path, diagnostics);
        const std::string report = diagnostics.str();
        EXPECT_EQ(LineCount(report), 1u) << report;
        EXPECT_NE(report.find(path.string()), std::string::npos) << report;
        EXPECT_NE(report.find(c.reason), std::string::npos) << report.substr(0, 300);
        EXPECT_NE(report.find("kept as " + path.string() + ".corrupt.1"), std::string::npos) << report;
        EXPECT_EQ(ReadRaw(older), "an older bad file") << "an earlier copy is never replaced";
        EXPECT_EQ(ReadRaw(here / "settings.json.corrupt.1"), c.bytes);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(store.HasKey("sound"));
        EXPECT_EQ(store.GetInt("sound", 4), 4);

        // The first save after recovery starts a new file holding this key alone; nothing is
        // salvaged from the truncated or overflowing files, though some name "sound" too.
        store.SetInt("sound", 0);
        EXPECT_EQ(ReadJson(path), nlohmann::json({{"sound", 0}}));
        EXPECT_EQ(diagnostics.str(), report) << "nothing more to report after recovery";
    }
}

TEST_F(SettingsFile, TheDeepestAllowedValueLoadsAndSavesUnchanged) {
    // Exactly kMaxDepth is allowed, while the table above refuses kMaxDepth + 1; together they fix
    // the boundary. Saving must apply the same count, or a file that loads could not be written
    // back.
    const std::string deepest = Nested(JsonSettingsStore::kMaxDepth);
    WriteRaw(path, deepest);
    std::ostringstream diagnostics;
    JsonSettingsStore store(path, diagnostics);
    store.SetInt("sound", 1);
    EXPECT_EQ(diagnostics.str(), "");
    nlohmann::json expected = nlohmann::json::parse(deepest);
    expected["sound"] = 1;
    EXPECT_EQ(ReadJson(path), expected);
}

// Each bad file found is kept, up to a bound: the first ones for the history,
// the newest in the last slot.
TEST_F(SettingsFile, EveryCorruptFileIsKeptUpToABound) {
    // Three more files than slots, so the last slot is overwritten several times. With 5 slots
    // there would be 8 files: "bad 0" to "bad 3" stay where they landed and the last slot ends
    // with "bad 7".
    const int files = JsonSettingsStore::kKeptCopies + 3;
    for (int n = 0; n < files; ++n) {
        WriteRaw(path, "bad " + std::to_string(n));
        std::ostringstream diagnostics;
        // Nothing is set on the store, so no new settings file appears and the next round writes
        // its bad file to an empty path.
        JsonSettingsStore store(path, diagnostics);
        EXPECT_EQ(LineCount(diagnostics.str()), 1u) << diagnostics.str();
    }
    // Slot 0 has no number and slot 1 ends in ".1", so the highest suffix is kKeptCopies - 1.
    const auto kept = [&](int n) { return dir / ("settings.json.corrupt" + (n ? "." + std::to_string(n) : "")); };
    for (int n = 0; n + 1 < JsonSettingsStore::kKeptCopies; ++n)
        EXPECT_EQ(ReadRaw(kept(n)), "bad " + std::to_string(n));
    EXPECT_EQ(ReadRaw(kept(JsonSettingsStore::kKeptCopies - 1)), "bad " + std::to_string(files - 1));
    // The folder holds the copies and nothing else: the last bad file was moved out of path as
    // well.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), JsonSettingsStore::kKeptCopies);
}

TEST_F(SettingsFile, DuplicateKeysKeepTheLastAndAreReportedOnce) {
    WriteRaw(path, R"({"Coins": 1, "NickName": "a", "Coins": 2, "Coins": 3, "deep": {"x": 1, "x": 2}})");
    std::ostringstream diagnostics;
    JsonSettingsStore store(path, diagnostics);
    const std::string report = diagnostics.str();
    // "Coins" appears three times but is named once, and "x" is found although it sits inside a
    // nested object.
    EXPECT_EQ(report, "settings file " + path.string() +
                          R"(: keys "Coins", "x" are given more than once; the last value is used)" + "\n");
    EXPECT_EQ(store.GetInt("Coins"), 3);
    EXPECT_EQ(store.GetString("NickName"), "a");
    // The save is there to show on disk which of the nested duplicates was kept.
    store.SetInt("Vibration", 0);
    EXPECT_EQ(ReadJson(path)["deep"], nlohmann::json({{"x", 2}}));
    // Repeated keys are no reason to set a file aside: it loads, and no copy is made.
    EXPECT_FALSE(fs::exists(dir / "settings.json.corrupt"));
    EXPECT_EQ(diagnostics.str(), report);
}

// What is written is bounded like what is read, so a save can never make a
// file the next start refuses.
TEST_F(SettingsFile, SavesStayWithinTheSizeThatCanBeRead) {
    // Pretty-printed, this many deep numbers would need several MiB; compact they fit.
    nlohmann::json deep = nlohmann::json::array();
    // Walks inward, adding one array per step: 38 steps plus the outer array and the object make
    // 40 levels, within the allowed 64. The 100000 single digits all land in the innermost array,
    // about 200,000 bytes when written compactly with commas.
    nlohmann::json* inner = &deep;
    for (int level = 2; level < 40; ++level) inner = &inner->emplace_back(nlohmann::json::array());
    for (int n = 0; n < 100000; ++n) inner->push_back(n % 10);
    WriteRaw(path, nlohmann::json({{"deep", deep}}).dump());
    std::ostringstream diagnostics;
    {
        JsonSettingsStore store(path, diagnostics);
        store.SetInt("sound", 1);
        EXPECT_LE(fs::file_size(path), JsonSettingsStore::kMaxBytes);
        EXPECT_EQ(ReadJson(path)["deep"], deep);

        // A value too big to be read back is not written; the player's file stays.
        const std::string before = ReadRaw(path);
        // The value alone is as long as the whole file may be, so the key and quotes push it over.
        // Two different values are set to show that a repeated failure adds no second line.
        store.SetString("name", std::string(JsonSettingsStore::kMaxBytes, 'n'));
        store.SetString("name", std::string(JsonSettingsStore::kMaxBytes, 'm'));
        EXPECT_EQ(store.GetString("name").size(), JsonSettingsStore::kMaxBytes) << "kept in memory";
        EXPECT_EQ(ReadRaw(path), before);
        const std::string report = diagnostics.str();
        EXPECT_EQ(LineCount(report), 1u) << report;
        EXPECT_NE(report.find("more than the 1048576 allowed"), std::string::npos) << report;
    }
    // The refused name left the earlier save in place, so "sound" is still there to load.
    JsonSettingsStore reopened(path, diagnostics);
    EXPECT_EQ(reopened.GetInt("sound"), 1);
}

// Nothing but a regular file (or a link to one) can hold the settings: a
// folder, FIFO or device there is refused, and never moved or written.
TEST_F(SettingsFile, APathThatIsNotAFileIsRefusedAndLeftAlone) {
    struct Case {
        const char* name;
        // Creates the object at the given path. It returns void, which the ASSERT inside the FIFO
        // case requires.
        void (*make)(const fs::path&);
        const char* what;
    };
    const Case cases[] = {
        {"directory", [](const fs::path& p) { fs::create_directories(p / "child"); }, "is a directory"},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "is a FIFO"},
        {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, "is a device"},
        {"link to a directory",
         [](const fs::path& p) {
             fs::create_directory(p.string() + ".target");
             fs::create_symlink(p.string() + ".target", p);
         },
         "is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path here = dir / c.name;
        fs::create_directory(here);
        path = here / "settings.json";
        c.make(path);
        // Counted after make, since the link to a directory brings a second entry, its target. An
        // unchanged count afterwards means no copy, temporary or new file was added.
        const auto before = std::distance(fs::directory_iterator(here), fs::directory_iterator());
        // symlink_status looks at the link itself, so a link replaced by a regular file would show
        // as a changed type.
        const fs::file_type type = fs::symlink_status(path).type();

        const std::string refusal = JsonSettingsStore::RefusePath(path);
        EXPECT_EQ(refusal, "settings file " + path.string() + " " + c.what + ", not a file settings can be kept in");

        std::ostringstream diagnostics;  // opened anyway: defaults, and nothing touched
        // The refusal has to come before any ordinary open: opening a FIFO for reading blocks
        // until a writer appears, and the test would hang.
        JsonSettingsStore store(path, diagnostics);
        store.SetInt("sound", 1);
        EXPECT_EQ(store.GetInt("sound"), 1);
        // The whole text is compared, so the SetInt above must not have added a line about its own
        // unsaved value.
        EXPECT_EQ(diagnostics.str(), refusal + "; using defaults, and nothing is saved\n");
        EXPECT_EQ(fs::symlink_status(path).type(), type);
        EXPECT_EQ(std::distance(fs::directory_iterator(here), fs::directory_iterator()), before);
    }
    // A save that went through the link and replaced its target would have turned the device into
    // a plain file.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // A missing file is not refused, because the first save creates it.
    EXPECT_EQ(JsonSettingsStore::RefusePath(dir / "missing.json"), "");
    WriteRaw(dir / "file.json", "{}");
    EXPECT_EQ(JsonSettingsStore::RefusePath(dir / "file.json"), "");
}

// A file is kept private when new and keeps what the player chose otherwise;
// a read-only one stays as it is, the failed save is said once, the game goes on.
TEST_F(SettingsFile, SavesKeepTheFilePermissions) {
    struct Case {
        const char* name;
        std::optional<fs::perms> before;  // nothing: no file yet
        fs::perms after;
        bool saved;
    };
    using P = fs::perms;
    const Case cases[] = {
        {"new file", std::nullopt, P::owner_read | P::owner_write, true},
        {"private", P::owner_read | P::owner_write, P::owner_read | P::owner_write, true},
        {"shared with the group", P::owner_read | P::owner_write | P::group_read,
         P::owner_read | P::owner_write | P::group_read, true},
        {"read-only", P::owner_read | P::group_read, P::owner_read | P::group_read, false},
    };
    // Under mask 022 a file created the ordinary way would be readable by group and others, so
    // owner-only access on the new file must come from the store.
    const mode_t oldMask = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path here = dir / c.name;
        fs::create_directory(here);
        path = here / "settings.json";
        if (c.before) {
            WriteRaw(path, R"({"Coins": 3})");
            fs::permissions(path, *c.before);
        }
        std::ostringstream diagnostics;
        JsonSettingsStore store(path, diagnostics);
        // Two saves, so the second replaces a file the first one wrote and the permissions must
        // carry over again. In the read-only case the second shows that the failure is reported
        // once.
        store.SetInt("Coins", 4);
        store.SetInt("Coins", 5);
        EXPECT_EQ(store.GetInt("Coins"), 5);
        EXPECT_EQ(fs::status(path).permissions(), c.after);
        // Renaming over a file needs write access to the folder, not to the file, so the store has
        // to check the file's own mode to leave a read-only one at 3.
        EXPECT_EQ(ReadJson(path)["Coins"], c.saved ? 5 : 3);
        if (c.saved) {
            EXPECT_EQ(diagnostics.str(), "");
        } else {
            EXPECT_EQ(diagnostics.str(),
                      "settings not saved: cannot replace " + path.string() + ": the file is read-only\n");
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(here), fs::directory_iterator()), 1) << "no temporary left";
    }
    ::umask(oldMask);
}

// Temporaries of saves a crash cut short go at the next start; a link among
// them is removed, not followed, and the file the link points to stays.
TEST_F(SettingsFile, TemporariesLeftByACrashAreRemovedAtStart) {
    // A child that ends at once supplies a process id that no longer runs. It leaves through _exit
    // so that it does not run the exit handlers or flush the buffers copied from the test process.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    // Until it is waited for, an ended child still occupies its id and could pass for a running
    // process.
    waitpid(gone, nullptr, 0);
    const std::string stale = "settings.json.tmp." + std::to_string(gone) + ".";
    WriteRaw(dir / "victim", "not yours");
    WriteRaw(path, R"({"Coins": 3})");
    WriteRaw(dir / (stale + "0"), R"({"Coins": 2)");
    fs::create_symlink(dir / "victim", dir / (stale + "1"));
    // No process id can be read from this name, and it is expected to go as well.
    WriteRaw(dir / "settings.json.tmp.junk", "");
    const std::string live = "settings.json.tmp." + std::to_string(getppid()) + ".0";  // a process that runs
    WriteRaw(dir / live, "");
    // A folder stays even though its name has the prefix, and so does the next entry, whose name
    // belongs to a different settings file.
    fs::create_directory(dir / "settings.json.tmp.folder");
    WriteRaw(dir / "other.json.tmp.1.0", "");

    std::ostringstream diagnostics;
    JsonSettingsStore store(path, diagnostics);
    EXPECT_EQ(store.GetInt("Coins"), 3);
    EXPECT_EQ(diagnostics.str(), "");
    std::vector<std::string> left;
    // Directory iteration has no specified order, so both lists are sorted before they are
    // compared.
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {"other.json.tmp.1.0", "settings.json", live, "settings.json.tmp.folder",
                                         "victim"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(ReadRaw(dir / "victim"), "not yours");
}

TEST_F(SettingsFile, FailedWritesAreReportedAndTheValueKept) {
    WriteRaw(dir / "blocker", "a file where a directory should be");
    // The parent is a regular file, so neither the folder nor the file can be created. Unlike a
    // permission bit, this also stops a test run as root.
    const fs::path unwritable = dir / "blocker" / "settings.json";
    std::ostringstream diagnostics;
    JsonSettingsStore store(unwritable, diagnostics);
    EXPECT_NO_THROW(store.SetInt("sound", 1));
    EXPECT_NO_THROW(store.SetString("name", "Ada"));
    EXPECT_EQ(store.GetInt("sound"), 1);
    EXPECT_EQ(store.GetString("name"), "Ada");
    const std::string report = diagnostics.str();
    EXPECT_EQ(LineCount(report), 1u) << "a run of failures is reported once: " << report;
    EXPECT_NE(report.find(unwritable.string()), std::string::npos) << report;
    EXPECT_NE(report.find("Not a directory"), std::string::npos) << report;
}

// The child rewrites the file as fast as it can; whenever it is killed the file
// must hold one complete save. The payload is large so that kills land inside
// writes, not only between them, and names the counter it was written for so a
// file stitched from two saves is caught even if it happens to parse.
TEST_F(SettingsFile, KilledWriterNeverLeavesATornFile) {
    constexpr std::size_t kPayloadSize = 64 * 1024;
    constexpr int kKills = 30;
    // The whole payload follows from its number, so the parent can rebuild and compare it in full:
    // 28 gives "28:" and then the letter c up to 65536 bytes, as 28 % 26 is 2.
    const auto payloadFor = [](int counter) {
        std::string payload = std::to_string(counter) + ":";
        payload.resize(kPayloadSize, static_cast<char>('a' + counter % 26));
        return payload;
    };

    // The highest numbers seen on disk so far, carried across kills; -1 means nothing has been
    // saved yet.
    int lastCounter = -1;
    int lastPayloadCounter = -1;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::ostringstream quiet;
            JsonSettingsStore store(path, quiet);
            if (!quiet.str().empty()) _exit(3);  // found a bad file: the parent sees the exit code
            // Continues from the number on disk, so counters keep rising from one child to the
            // next and an older save coming back can be told apart. The loop has no exit; the kill
            // ends it.
            for (int counter = store.GetInt("counter", -1) + 1;; ++counter) {
                store.SetInt("counter", counter);
                store.SetString("payload", payloadFor(counter));
            }
        }
        // Each round waits until the child has saved something new, so a slow or
        // busy machine still sees progress, then kills at an odd offset into the
        // saves that follow.
        for (int waited = 0; waited < 5000; ++waited) {
            // Parsing with exceptions off gives a discarded value for bad text, and a missing file
            // is passed as empty text. Neither is an object, so the wait goes on, for 5000 rounds
            // of at least 1 ms.
            const auto now = nlohmann::json::parse(fs::exists(path) ? ReadRaw(path) : "", nullptr, false);
            if (now.is_object() && now.value("counter", -1) > lastCounter) break;
            usleep(1000);
        }
        // Spreads the kills over 0 to 19999 microseconds: rounds 0 to 3 wait 0, 7919, 15838 and
        // 3757.
        usleep(static_cast<useconds_t>((kill * 7919) % 20000));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that has already exited can still be sent a signal until it is waited for, so
        // the kill above succeeds and the exit code, such as the 3, shows up here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
        ASSERT_FALSE(fs::exists(dir / "settings.json.corrupt"));

        // A missing file is acceptable just while no save has been seen; from then on the old or
        // the new file must be there at any moment.
        if (!fs::exists(path)) {
            ASSERT_EQ(lastCounter, -1) << "the file vanished after a save";
            continue;
        }
        const nlohmann::json saved = nlohmann::json::parse(ReadRaw(path), nullptr, false);
        ASSERT_TRUE(saved.is_object()) << "torn file";
        const int counter = saved.value("counter", -1);
        ASSERT_GE(counter, lastCounter) << "an older save came back";
        lastCounter = counter;
        // A kill between the two saves of a round leaves the payload behind the counter.
        if (!saved.contains("payload")) {
            ASSERT_EQ(lastPayloadCounter, -1) << "a saved payload was lost";
            continue;
        }
        const std::string payload = saved["payload"].get<std::string>();
        // atoi stops at the colon, so "28:ccc" gives 28.
        const int payloadCounter = std::atoi(payload.c_str());
        ASSERT_EQ(payload, payloadFor(payloadCounter)) << "mixed payload";
        // The child saves the counter before the payload, so the payload may lag, as with counter
        // 28 and payload 27, but can't be ahead.
        ASSERT_LE(payloadCounter, counter);
        ASSERT_GE(payloadCounter, lastPayloadCounter) << "an older payload came back";
        lastPayloadCounter = payloadCounter;
    }
    EXPECT_GT(lastPayloadCounter, 10) << "the writer barely ran; the test proved nothing";
}

// Sets or unsets one environment variable for a scope and restores it afterwards. An empty
// optional unsets it, while an empty string sets it to nothing, a difference the path tests depend
// on. The name is kept as a pointer and must outlive the object, as the literals here do.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied into a string because setenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        // A variable that did not exist before is removed again, not left empty.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly after someone else had set it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsPath, CommandLineBeatsEnvironmentBeatsDataHome) {
    struct Case {
        const char* name;
        std::string cli;
        std::optional<std::string> env;
        std::string expected;
    };
    const Case cases[] = {
        {"cli wins", "/cli/s.json", "/env/s.json", "/cli/s.json"},
        {"relative cli kept as given", "s.json", "/env/s.json", "s.json"},
        {"env when no cli", "", "/env/s.json", "/env/s.json"},
        {"empty env ignored", "", "", "/xdg/data/throng/settings.json"},
        {"unset env", "", std::nullopt, "/xdg/data/throng/settings.json"},
    };
    const ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case and undone at the end of the iteration, while xdg stays in force
        // for the whole loop.
        const ScopedEnv env("THRONG_SETTINGS", c.env);
        EXPECT_EQ(Platform::ResolveSettingsPath(c.cli), fs::path(c.expected));
    }
}

TEST(SettingsPath, InvalidXdgValuesFallBackToHome) {
    struct Case {
        const char* name;
        std::optional<std::string> xdg;
        std::string expectedData;
        std::string expectedState;
    };
    const Case cases[] = {
        {"absolute", "/x", "/x/throng", "/x/throng"},
        {"unset", std::nullopt, "/home/p/.local/share/throng", "/home/p/.local/state/throng"},
        {"empty", "", "/home/p/.local/share/throng", "/home/p/.local/state/throng"},
        {"relative", "rel/dir", "/home/p/.local/share/throng", "/home/p/.local/state/throng"},
    };
    const ScopedEnv home("HOME", "/home/p");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnv data("XDG_DATA_HOME", c.xdg);
        // One value goes into both variables, yet the fallbacks differ: share for data and state
        // for state, both under HOME.
        const ScopedEnv state("XDG_STATE_HOME", c.xdg);
        EXPECT_EQ(Platform::DataHome(), fs::path(c.expectedData));
        EXPECT_EQ(Platform::StateHome(), fs::path(c.expectedState));
    }
}

}  // namespace
