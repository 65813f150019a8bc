/*
 * Tests how the program's command line is read and how its data folder is found. The command line
 * tests go through Parse, which runs App::ParseCommandLine on made-up arguments and collects the
 * exit code, the options and what was printed to stderr. Most are tables of cases, with a trace
 * naming the case that failed. The folder tests build small directory trees in a temporary folder
 * and check both which place wins and what is said about the places that do not. The last one
 * changes an environment variable of the whole process and clears it again after each case.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/PointerInput.h"
#include "app/Options.h"
#include "support/TempDir.h"

namespace {

struct Parsed {
    // Empty when the program should go on; a refused command line gives 2.
    std::optional<int> exit;
    App::Options options;
    std::string errors;
};

// Takes the arguments already split, so that empty ones and ones with spaces, such as " 5", reach
// the parser as they are.
Parsed Parse(const std::vector<std::string>& args) {
    // The program's own name takes the first place, as in a real argv. The other pointers borrow
    // from `args`, which outlives the call.
    std::vector<const char*> argv{"throng"};
    for (const auto& a : args) argv.push_back(a.c_str());
    Parsed p;
    // googletest allows one stderr capture at a time, so each one started here is ended before
    // Parse returns.
    testing::internal::CaptureStderr();
    p.exit = App::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), p.options);
    p.errors = testing::internal::GetCapturedStderr();
    return p;
}

// Quotes each argument for the failure trace, so an empty value or a leading space can be seen:
// '--seconds' ' 5'.
std::string Line(const std::vector<std::string>& args) {
    std::string line = "throng";
    for (const auto& a : args) line += " '" + a + "'";
    return line;
}

}  // namespace

TEST(CommandLine, NumbersThatAreNotFiniteOrOutOfRangeAreRefusedNamingOptionAndValue) {
    struct Case {
        std::vector<std::string> args;
        // Matched as a part of the output. One case per numeric option spells out the whole range,
        // and the others stop at "must be".
        const char* message;  // expected within what is printed
    };
    // Some values are refused for their size and others for their form. 18446744073709551616 is
    // 2^64, one past the largest seed, and 2147483648 is 2^31, one past the largest level. 1e-400
    // is too small for a double and 1e39 too large for a float. 0x1p-6 is 0.015625, which lies
    // within the range of --dt, so it is the hexadecimal form that is refused; likewise 1e3 for
    // --frames, which takes only plain digits.
    const Case cases[] = {
        {{"--dt", "nan"}, "--dt nan: must be a number of seconds from 0.0001 to 1"},
        {{"--dt", "inf"}, "--dt inf: must be"},
        {{"--dt", "0"}, "--dt 0: must be"},
        {{"--dt", "1e-400"}, "--dt 1e-400: must be"},
        {{"--dt", "0x1p-6"}, "--dt 0x1p-6: must be"},
        {{"--seconds", "nan"}, "--seconds nan: must be a number of seconds from 0 to 10000000"},
        {{"--seconds", "-1"}, "--seconds -1: must be"},
        {{"--seconds", "1e999"}, "--seconds 1e999: must be"},
        {{"--seconds", " 5"}, "--seconds  5: must be"},
        {{"--seconds", "+5"}, "--seconds +5: must be"},
        {{"--seed", "-1"}, "--seed -1: must be a whole number from 0 to 18446744073709551615"},
        {{"--seed", "18446744073709551616"}, "--seed 18446744073709551616: must be"},
        {{"--seed", "0x10"}, "--seed 0x10: must be"},
        {{"--seed", "1.5"}, "--seed 1.5: must be"},
        {{"--seed", ""}, "--seed : must be"},
        {{"--frames", "-1"}, "--frames -1: must be a whole number of frames from 0 to 100000000"},
        {{"--frames", "100000001"}, "--frames 100000001: must be"},
        {{"--frames", "0x10"}, "--frames 0x10: must be"},
        {{"--frames", "1e3"}, "--frames 1e3: must be"},
        {{"--level", "-1"}, "--level -1: must be a whole number from 0 to 2147483647"},
        {{"--level", "2147483648"}, "--level 2147483648: must be"},
        {{"--level", "nan"}, "--level nan: must be"},
        {{"--campaign", "0"}, "--campaign 0: must be a whole number of levels from 1 to 10000"},
        {{"--campaign", "10001"}, "--campaign 10001: must be"},
        {{"--size", "+390x844"}, "--size +390x844: must be WxH, each 16 to 8192 pixels"},
        {{"--size", "390 x844"}, "--size 390 x844: must be"},
        {{"--size", "390x844x"}, "--size 390x844x: must be"},
        {{"--size", "99999999999x844"}, "--size 99999999999x844: must be"},
        {{"--size", "15x844"}, "--size 15x844: must be"},
        {{"--screenshot", "x.png", "--at", "nan"}, "--at nan: must be a game time in seconds"},
        {{"--screenshot", "x.png", "--at", "1e39"}, "--at 1e39: must be"},
        {{"--screenshot", "x.png", "--scene", "game", "--at", "win+nan"}, "--at win+nan: the time after"},
        {{"--drag", "0:1e39,10"}, "x '1e39' is out of range"},
        {{"--drag", "1e8:10,10"}, "time '1e8' is out of range"},
        {{"--drag", "-1:10,10"}, "time '-1' is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Line(c.args));
        const Parsed p = Parse(c.args);
        // EXPECT rather than ASSERT, so one failing case does not hide the rest of the table.
        EXPECT_EQ(p.exit, 2);
        EXPECT_NE(p.errors.find(c.message), std::string::npos) << p.errors;
    }
}

TEST(CommandLine, NumbersInRangeAreReadAsWritten) {
    struct Case {
        std::vector<std::string> args;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        bool (*holds)(const App::Options&);
    };
    // Mostly the two ends of each range, which are themselves allowed, as a counterpart to the
    // refusals above. A plus sign is fine inside an exponent, as in 2.5e+1, though not in front of
    // a number. The --drag case holds the outermost coordinates and the latest time a step may
    // have.
    const Case cases[] = {
        {{"--seed", "0"}, [](const App::Options& o) { return o.seed == 0; }},
        {{"--seed", "18446744073709551615"},
         [](const App::Options& o) { return o.seed == std::numeric_limits<std::uint64_t>::max(); }},
        {{"--seed", "010"}, [](const App::Options& o) { return o.seed == 10; }},  // decimal, not octal
        {{"--frames", "010"}, [](const App::Options& o) { return o.frames == 10; }},
        {{"--frames", "100000000"}, [](const App::Options& o) { return o.frames == 100000000; }},
        {{"--seconds", "0"}, [](const App::Options& o) { return o.seconds == 0.0; }},
        {{"--seconds", "2.5e+1"}, [](const App::Options& o) { return o.seconds == 25.0; }},
        {{"--dt", "0.0001"}, [](const App::Options& o) { return o.dt == 0.0001f; }},
        {{"--dt", "1"}, [](const App::Options& o) { return o.dt == 1.0f; }},
        {{"--level", "2147483647"}, [](const App::Options& o) { return o.level == 2147483647; }},
        {{"--level", "0"}, [](const App::Options& o) { return o.level == 0; }},
        {{"--campaign", "10000"}, [](const App::Options& o) { return o.campaign == 10000; }},
        {{"--size", "16x8192"}, [](const App::Options& o) { return o.width == 16 && o.height == 8192; }},
        {{"--drag", "0:-1000000,1000000;10000000:up"}, [](const App::Options& o) { return !o.drag.empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Line(c.args));
        const Parsed p = Parse(c.args);
        // Having no exit code is what lets the program go on; an exit code of 0 would also fail
        // here.
        EXPECT_EQ(p.exit, std::nullopt) << p.errors;
        EXPECT_TRUE(c.holds(p.options));
    }
}

TEST(CommandLine, DragFilesAreReadAsTheyLookAndOnlyFromSmallRegularFiles) {
    TestSupport::TempDir temp{"drag-file"};
    // Writes a file and returns its path. Binary mode keeps the \r\n endings byte for byte, and
    // the unnamed stream closes at the end of its statement, so the file is complete before anyone
    // reads it.
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(temp / name, std::ios::binary) << text;
        return (temp / name).string();
    };
    // Each of these is the same three steps.
    const std::string scripts[] = {
        write("plain", "0:10,20;0.5:30,40;1:up"),
        write("final-line-end", "0:10,20\n0.5:30,40\n1:up\n"),
        write("crlf", "0:10,20\r\n0.5:30,40\r\n1:up\r\n"),
        write("semicolon-lines", "0:10,20;\n0.5:30,40;\n1:up;\n"),
        write("final-semicolon", "0:10,20;0.5:30,40;1:up;"),
        write("blank-lines", "\n0:10,20\n\n0.5:30,40;1:up\n\n"),
    };
    for (const std::string& file : scripts) {
        SCOPED_TRACE(file);
        const Parsed p = Parse({"--drag-file", file});
        // The steps are indexed below, so a refused file or a wrong count ends the test here
        // instead of reading past the end.
        ASSERT_EQ(p.exit, std::nullopt) << p.errors;
        const auto pointer = Platform::ScriptedPointer::Parse(p.options.drag, nullptr);
        ASSERT_TRUE(pointer);
        // Line ends, blank lines and a closing semicolon must add no steps of their own.
        ASSERT_EQ(pointer->Steps().size(), 3u);
        EXPECT_EQ(pointer->Steps()[1].time, 0.5);
        EXPECT_EQ(pointer->Steps()[1].position, Platform::Vec2(30, 40));
        // The last step, "up", lifts the finger.
        EXPECT_FALSE(pointer->Steps()[2].down);
    }

    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
    // reader that opened it that way would hang the test.
    const std::string fifo = (temp / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = write("large", "");
    // One byte over the limit of 4 << 20 = 4194304. Resizing extends the empty file without
    // writing its content from here.
    std::filesystem::resize_file(large, (4 << 20) + 1);
    struct Case {
        std::string file;
        const char* message;
    };
    // /dev/zero never ends, so it has to be refused by its kind and not by reading it up to the
    // limit. In the last two, a semicolon with no step before it leaves an empty step, unlike the
    // single semicolon that ends a line in the accepted scripts. Steps are counted from 1.
    const Case refused[] = {
        {"/dev/zero", "/dev/zero: not a regular file"},
        {fifo, "fifo: not a regular file"},  // refused at once, without waiting for a writer
        {temp.Path().string(), ": not a regular file"},
        {large, "large: larger than 4194304 bytes"},
        {(temp / "missing").string(), "missing: No such file"},
        {write("double-semicolon", "0:1,1;;1:up\n"), "step 2 '': empty step"},
        {write("lone-semicolon", "0:1,1\n;\n1:up\n"), "step 2 '': empty step"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.file);
        const Parsed p = Parse({"--drag-file", c.file});
        EXPECT_EQ(p.exit, 2);
        EXPECT_NE(p.errors.find(c.message), std::string::npos) << p.errors;
    }
}

TEST(DataFolder, IsTheFirstOfTheCommandLineTheEnvironmentBesideTheProgramAndTheInstalledShareFolder) {
    namespace fs = std::filesystem;
    TestSupport::TempDir temp("data-search");
    // A prefix as installed: prefix/bin holds the program, prefix/share/throng/data the data.
    const fs::path bin = temp / "prefix/bin", beside = bin / "data", share = temp / "prefix/share/throng/data";
    // Relative to the program's folder. The found path is compared with `share` part by part, so
    // the "bin/.." in the middle must be resolved in the result.
    const fs::path installed = "../share/throng/data";
    const std::string cli = (temp / "cli").string(), env = (temp / "env").string();
    const std::string missing = (temp / "missing").string(), file = (temp / "a-file").string();
    // These stay for the whole test, while `beside` and `share` are made anew for each case.
    // `missing` is never created.
    fs::create_directories(bin);
    fs::create_directory(cli);
    fs::create_directory(env);
    std::ofstream(file) << "not a folder";

    enum class Beside { Folder, File, None };
    struct Case {
        const char* what;
        std::string cli;
        // Unset and empty are kept apart here because both have to lead to the same result.
        const char* env;  // nullptr: unset
        Beside beside;
        bool share;
        fs::path found;      // empty: none
        // Not looked at when a folder is found.
        std::string looked;  // when none: within the places listed
    };
    // In the rows that find a folder, the places further down the order mostly exist too, so a
    // wrong order would pick another one. The refusal rows also have usable folders further down,
    // which shows that a place named explicitly is never skipped in favour of a later one.
    const Case cases[] = {
        {"--data first", cli, env.c_str(), Beside::Folder, true, cli, ""},
        {"then $THRONG_DATA", "", env.c_str(), Beside::Folder, true, env, ""},
        {"an empty $THRONG_DATA is unset", "", "", Beside::Folder, true, beside, ""},
        {"then data/ beside the program", "", nullptr, Beside::Folder, true, beside, ""},
        {"then the prefix's share folder", "", nullptr, Beside::None, true, share, ""},
        {"a file beside the program is passed over", "", nullptr, Beside::File, true, share, ""},
        {"a missing --data is refused, not passed over",
         missing,
         env.c_str(),
         Beside::Folder,
         true,
         {},
         "--data " + missing + ": not a directory"},
        {"a file as --data is refused",
         file,
         nullptr,
         Beside::Folder,
         true,
         {},
         "--data " + file + ": not a directory"},
        {"a missing $THRONG_DATA is refused, not passed over",
         "",
         missing.c_str(),
         Beside::Folder,
         true,
         {},
         "$THRONG_DATA " + missing + ": not a directory"},
        {"none found", "", nullptr, Beside::File, false, {}, share.string() + ": not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all takes a folder, a file or nothing at all, so it clears whatever the case
        // before left.
        fs::remove_all(beside);
        fs::remove_all(share);
        if (c.beside == Beside::Folder) fs::create_directories(beside);
        if (c.beside == Beside::File) std::ofstream(beside) << "a file";
        if (c.share) fs::create_directories(share);
        const App::DataSearch search = App::FindDataDir(c.cli, c.env, bin, installed);
        EXPECT_EQ(search.found, c.found);
        std::string looked;
        // Joined into one text, so a case need name only the line it cares about.
        for (const std::string& place : search.looked) looked += place + "\n";
        if (c.found.empty()) {
            EXPECT_NE(looked.find(c.looked), std::string::npos) << looked;
        }
    }

    // With nothing given and nothing found, every place in its order.
    fs::remove_all(beside);
    // Both are gone now. A missing place is reported in the same words as one that is a file.
    fs::remove_all(share);
    const std::vector<std::string> all = {"--data: not given", "$THRONG_DATA: not set",
                                          beside.string() + ": not a directory", share.string() + ": not a directory"};
    // The whole list is compared, so the places that were not given must be reported as well, each
    // in its turn.
    EXPECT_EQ(App::FindDataDir("", nullptr, bin, installed).looked, all);
}

TEST(DataFolder, TheCommandLineTakesTheEnvironmentsFolderAndRefusesAMissingOneWithExit2) {
    TestSupport::TempDir temp("data-env");
    const std::string env = (temp / "data").string(), missing = (temp / "missing").string();
    std::filesystem::create_directory(env);
    // With no arguments, the folder can come only from the environment or from the places searched
    // after it.
    struct Case {
        const char* value;  // of THRONG_DATA; nullptr: unset
        std::optional<int> exit;
        std::string dataDir;  // when it goes on
        std::string error;
    };
    // The refusal is written out in full, with the program's name and the line end, because the
    // output is compared whole.
    const Case cases[] = {
        {env.c_str(), std::nullopt, env, ""},
        {missing.c_str(), 2, "", "throng: $THRONG_DATA " + missing + ": not a directory\n"},
        // The tests' own folder in the build tree holds a link to the source data.
        {nullptr, std::nullopt, (App::ProgramDir() / "data").string(), ""},
    };
    for (const Case& c : cases) {
        // A null pointer cannot be streamed as text, so the unset case gets a word of its own.
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            ::setenv("THRONG_DATA", c.value, 1);
        else
            ::unsetenv("THRONG_DATA");
        // The parser reads the variable during this call, so it can be cleared right after, before
        // a check fails or another test runs.
        const Parsed p = Parse({});
        ::unsetenv("THRONG_DATA");
        EXPECT_EQ(p.exit, c.exit);
        // For the accepted cases this also demands that nothing was printed.
        EXPECT_EQ(p.errors, c.error);
        if (!c.exit) {
            EXPECT_EQ(p.options.dataDir, c.dataDir);
        }
    }
}
