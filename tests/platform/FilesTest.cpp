#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "Files.h"

namespace fs = std::filesystem;
namespace Files = Platform::Files;

namespace {

class FilesTest : public ::testing::Test {
protected:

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
    EXPECT_EQ(Files::ReadAll(dir / "missing", nullptr), std::nullopt);
}

TEST_F(FilesTest, WriteAtomicReplacesWholeContentsIncludingBinary) {
    const fs::path path = dir / "a" / "b.bin";
    Files::WriteAtomic(path, "a much longer first version");
    const std::string binary("x\0y\n", 4);
    Files::WriteAtomic(path, binary);
    EXPECT_EQ(Read(path), binary);
}

// A rename that fails must name the target, leave it as it was and clean up the
// temporary, or every failed save would leak a file into the player's data.
TEST_F(FilesTest, FailedWriteAtomicLeavesTargetAndNoTemporary) {
    const fs::path target = dir / "occupied";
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

TEST_F(FilesTest, AppendLineAddsWholeLinesAndCreatesDirectories) {
    const fs::path path = dir / "logs" / "events.jsonl";
    Files::AppendLine(path, "one");
    Files::AppendLine(path, "");
    Files::AppendLine(path, "three");
    EXPECT_EQ(Read(path), "one\n\nthree\n");
    EXPECT_THROW(Files::AppendLine(dir, "x"), std::runtime_error);
}

}  // namespace
