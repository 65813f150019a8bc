/*
 * Runs the built program as a child process to check that a recorded match replays to the same
 * result and that a damaged recording is refused. The fixture supplies a temporary folder and a
 * settings path, and Exec returns the child's exit status and its two output streams. One test
 * records, replays and compares the summaries; the other makes a single good recording and plays
 * altered copies of it. The statuses expected are 0 for a faithful replay, 1 for one that ends in
 * another state and 2 for input that is refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

// Record and replay through the real program, as a player or a bug report uses them.

namespace {

namespace fs = std::filesystem;

// The stream is a temporary that closes at the end of the statement, so the text is written out
// before a child process starts. Opening it this way also empties an older file of the same name,
// which the tests rely on when they reuse a path.
void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

using TestSupport::Outcome;
using TestSupport::Slurp;

Outcome Exec(const fs::path& dir, const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return TestSupport::RunChild(THRONG_BINARY, dir, args, env);
}

// What a replay must give again: the summary, less the wall clock and the
// figures only a headless run measures.
nlohmann::json Comparable(const std::string& line) {
    // Text that is not JSON makes parse throw, which fails the test. The result compares as a
    // value, so spacing and key order do not count.
    nlohmann::json s = nlohmann::json::parse(line);
    // Erasing a key the object lacks does nothing, so one list serves both the played and the
    // replayed summary.
    for (const char* key : {"wallSeconds", "camera", "unitsAt20s", "longestQuietTwo", "recordedStateHash"})
        s.erase(key);
    return s;
}

// The members depend on their order of declaration: dir is taken from temp, and settings from dir.
class ReplayTest : public ::testing::Test {
protected:
    TestSupport::TempDir temp{"replay"};
    fs::path dir = temp.Path();
    std::string settings = (dir / "settings.json").string();
};

TEST_F(ReplayTest, ADragAndAnAutoplayedMatchReplayToTheSameSummary) {
    struct Case {
        const char* name;
        std::string storedSettings;  // the settings file the match starts from
        std::vector<std::string> args;
    } cases[] = {
        {"drag at --level 1, dt 0.03",
         "",
         {"--frames", "700", "--dt", "0.03", "--level", "1", "--seed", "4", "--drag",
          "0.5:400,300;1.5:700,300;2.5:700,900;3:up;4:300,600;6:600,200;8:up"}},
        {"autoplay from stored level 2",
         R"({"CurrentLevel": 2, "Coins": 40, "NickName": "Ann"})",
         {"--autoplay", "--seconds", "40", "--seed", "7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves a settings file with level 9 behind. Without this removal, a
        // case with empty storedSettings would start from it instead of from no file at all.
        fs::remove(settings);
        if (!c.storedSettings.empty()) Write(settings, c.storedSettings);
        const std::string record = (dir / "match.jsonl").string();
        std::vector<std::string> args{"--headless", "--settings", settings, "--record", record};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome played = Exec(dir, args);
        ASSERT_EQ(played.status, 0) << played.err;

        // Another player's settings file must not matter, and is not written.
        Write(settings, R"({"CurrentLevel": 9, "Coins": 1})");
        // Level, seed and input are not passed again, and the settings file now names level 9, so
        // all of them have to come from the recording.
        const Outcome replayed = Exec(dir, {"--replay", record, "--settings", settings});
        ASSERT_EQ(replayed.status, 0) << replayed.err;
        EXPECT_EQ(Comparable(replayed.out), Comparable(played.out));
        // Comparable keeps stateHash, so the line above already compares the two end states. This
        // one checks that the hash stored in the recording is the one the played match printed.
        EXPECT_EQ(nlohmann::json::parse(replayed.out)["recordedStateHash"],
                  nlohmann::json::parse(played.out)["stateHash"]);
        // A comparison of the raw text also notices a rewrite that keeps the values but changes
        // the format.
        EXPECT_EQ(Slurp(settings), R"({"CurrentLevel": 9, "Coins": 1})");
    }
}

TEST_F(ReplayTest, ABadOrCutReplayIsRefusedWithTheFileAndTheReason) {
    const std::string good = (dir / "good.jsonl").string();
    ASSERT_EQ(Exec(dir, {"--headless", "--settings", settings, "--frames", "40", "--record", good, "--drag",
                         "0.2:500,500;0.5:up"})
                  .status,
              0);
    const std::string text = Slurp(good);
    std::vector<std::string> lines;
    // The recording ends in a newline, so the last getline finds nothing, fails and sets eof; the
    // check on its result keeps an empty extra line out of the list.
    for (std::istringstream in(text); !in.eof();) {
        std::string line;
        if (std::getline(in, line)) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 42u);  // header, 40 frames, end
    auto join = [](const std::vector<std::string>& ls) {
        std::string t;
        for (const auto& l : ls) t += l + "\n";
        return t;
    };
    // Edits a copy, so each case differs from the good recording in one line only and the cases do
    // not affect each other.
    auto with = [&](std::size_t index, const std::string& line) {
        auto ls = lines;
        ls[index] = line;
        return join(ls);
    };
    // Leaves the end line as it was: dropping index 20 gives 39 frames under an end line written
    // for 40, which is the disagreement one case looks for.
    auto without = [&](std::size_t index) {
        auto ls = lines;
        ls.erase(ls.begin() + static_cast<std::ptrdiff_t>(index));
        return join(ls);
    };
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty", "", "empty"},
        {"cut inside the last line", text.substr(0, text.size() - 10), "line 42: the last line has no end"},
        {"cut before the end line", without(41), "no end line after 40 frames"},
        {"not JSON", with(7, "{\"p\":[0,0,"), "line 8: not a JSON line"},
        {"not a replay", with(0, "{\"seed\":1}"), "line 1: not a replay"},
        {"a newer version",
         with(0, R"({"throng":"replay","version":2,"seed":1,"level":0,"settings":{},"screen":[1080,1920]})"),
         "line 1: version 2 is not one this build plays"},
        {"a pointer out of range", with(5, R"({"p":[0,0,1e30,0]})"), "line 6: \"p\" must be"},
        {"a pressed flag of 2", with(5, R"({"p":[2,0,0,0]})"), "line 6: \"p\" must be"},
        {"a negative frame time", with(5, R"({"p":[0,0,0,0],"dt":-1})"), "line 6: \"dt\" must be"},
        {"an unknown action", with(5, R"({"p":[0,0,0,0],"a":[["jump"]]})"), "line 6: unknown action \"jump\""},
        {"an unknown field", with(5, R"({"p":[0,0,0,0],"q":1})"), "line 6: unknown field \"q\""},
        {"a frame count that disagrees", without(20), "\"frames\" must be the number of frame lines (39)"},
        {"a line after the end", text + "{\"p\":[0,0,0,0]}\n", "line 43: a line after the end line"},
    };
    const std::string bad = (dir / "bad.jsonl").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(bad, c.text);
        const Outcome run = Exec(dir, {"--replay", bad, "--settings", settings});
        EXPECT_EQ(run.status, 2);
        // The message must name the option and the file before the reason, and standard output
        // must stay empty so that nobody takes a refusal for a summary.
        EXPECT_NE(run.err.find("--replay " + bad + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    for (const auto& [path, reason] :
         {std::pair{dir.string(), "not a regular file"}, std::pair{(dir / "none.jsonl").string(), "no such file"}}) {
        const Outcome run = Exec(dir, {"--replay", path, "--settings", settings});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    }

    // A replay that plays but ends elsewhere says so and fails.
    std::string other = lines[41];
    // The text searched for, stateHash":" without a leading quote, is 12 characters long, so
    // adding 12 lands on the first digit of the hash. The 16 digits are swapped for 16 others,
    // which leaves the line well formed and the frames untouched.
    other.replace(other.find("stateHash\":\"") + 12, 16, "0123456789abcdef");
    Write(bad, with(41, other));
    const Outcome differs = Exec(dir, {"--replay", bad, "--settings", settings});
    EXPECT_EQ(differs.status, 1);
    EXPECT_NE(differs.err.find("the recording at 0123456789abcdef"), std::string::npos) << differs.err;

    // Uses the good recording, so the clash between the two options is what gets refused.
    const Outcome both = Exec(dir, {"--replay", good, "--autoplay", "--settings", settings});
    EXPECT_EQ(both.status, 2);
}

}  // namespace
