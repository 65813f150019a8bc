/*
 * Tests the file helpers against a real temporary directory: reading whole files, replacing them
 * atomically, appending lines and refusing anything that is not a regular file of bounded size.
 * Many cases use a directory, link, FIFO or device where a file is expected, and check both the
 * reported reason and what is left on disk.
 */
#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/Files.h"

namespace fs = std::filesystem;
namespace Files = Platform::Files;

namespace {

class FilesTest : public ::testing::Test {
protected:

    // A failed read comes back as its reason in angle brackets, so a comparison fails with the
    // cause visible instead of an empty string.
    std::string Read(const fs::path& path) {
        std::string error;
        return Files::ReadAll(path, &error).value_or("<" + error + ">");
    }

    TestSupport::TempDir temp{"files"};
    fs::path dir = temp.Path();
};

TEST_F(FilesTest, ReadAllReportsWhyItFailed) {
    std::string error;
    EXPECT_EQ(Files::ReadAll(dir / "missing", &error), std::nullopt);
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(Files::ReadAll(dir, &error), std::nullopt);
    EXPECT_EQ(error, "Is a directory");
    // The error pointer is optional; a caller that does not need the reason may pass null.
    EXPECT_EQ(Files::ReadAll(dir / "missing", nullptr), std::nullopt);
}

TEST_F(FilesTest, WriteAtomicReplacesWholeContentsIncludingBinary) {
    const fs::path path = dir / "a" / "b.bin";
    // The first version is longer than the second, so any tail left from it would show. The parent
    // directory "a" is also missing at this point.
    Files::WriteAtomic(path, "a much longer first version");
    // The length is given because the text holds a zero byte, where a plain C string would end
    // after "x".
    const std::string binary("x\0y\n", 4);
    Files::WriteAtomic(path, binary);
    EXPECT_EQ(Read(path), binary);
}

// A rename that fails must name the target, leave it as it was and clean up the
// temporary, or every failed save would leak a file into the player's data.
TEST_F(FilesTest, FailedWriteAtomicLeavesTargetAndNoTemporary) {
    const fs::path target = dir / "occupied";
    // A directory with something in it cannot be replaced by renaming a file over it, which makes
    // the last step of the write fail.
    fs::create_directories(target / "child");
    try {
        Files::WriteAtomic(target, "new");
        FAIL() << "expected a throw";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_directory(target / "child"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "temporary left behind";
}

// Links planted at temporary names (every name the writer once used, and a
// random-looking one) never redirect a write: the file they point to stays, the
// links stay, and the target gets the bytes.
TEST_F(FilesTest, WriteAtomicNeverFollowsALinkAtATemporaryName) {
    const fs::path target = dir / "report.json";
    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "not yours";
    const std::string pid = std::to_string(::getpid());
    int planted = 0;
    for (int n = 0; n < 64; ++n) {
        fs::create_symlink(victim, dir / ("report.json.tmp." + pid + "." + std::to_string(n)));
        ++planted;
    }
    for (int n = 0; n < 8; ++n) Files::WriteAtomic(target, "save " + std::to_string(n));
    EXPECT_EQ(Read(target), "save 7");
    EXPECT_EQ(Read(victim), "not yours");
    // Iteration counts each link as an entry without following it: 64 links, the target and the
    // victim make 66. A leftover temporary would make it more.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), planted + 2);
}

TEST_F(FilesTest, ReadRegularReadsOnlyBoundedRegularFiles) {
    std::ofstream(dir / "four") << "1234";
    fs::create_symlink(dir / "four", dir / "link to four");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // This device never reaches an end of file, so reading it without a limit would not finish.
    fs::create_symlink("/dev/zero", dir / "zeros");
    struct Case {
        const char* name;
        // The limit is inclusive: four bytes pass with a limit of 4 and are refused with 3.
        std::size_t limit;
        std::optional<std::string> contents;
        std::string error;
    };
    const Case cases[] = {
        {"four", 4, "1234", ""},
        {"link to four", 4, "1234", ""},
        {"four", 3, std::nullopt, "larger than 3 bytes"},
        {"missing", 4, std::nullopt, "No such file or directory"},
        {".", 4, std::nullopt, "is a directory"},
        {"fifo", 4, std::nullopt, "is a FIFO"},  // and no wait for a writer
        {"zeros", 4, std::nullopt, "is a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(Files::ReadRegular(dir / c.name, c.limit, &error), c.contents);
        EXPECT_EQ(error, c.error);
        // NotARegularFile speaks only of the kind of file, so a missing or too large one gives ""
        // here. Just the errors that begin with "is a" are expected back from it.
        EXPECT_EQ(Files::NotARegularFile(dir / c.name), c.contents || c.error.find("is a") != 0 ? "" : c.error);
    }
}

TEST_F(FilesTest, AppendLineAddsWholeLinesAndCreatesDirectories) {
    const fs::path path = dir / "logs" / "events.jsonl";
    Files::AppendLine(path, "one");
    Files::AppendLine(path, "");
    Files::AppendLine(path, "three");
    // An empty line still adds its newline, which gives the blank line in the middle.
    EXPECT_EQ(Read(path), "one\n\nthree\n");
    EXPECT_THROW(Files::AppendLine(dir, "x"), std::runtime_error);
}

}  // namespace
