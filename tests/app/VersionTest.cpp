/*
 * Runs the built program through a shell pipe and holds its output and exit status against the
 * version functions linked into the test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include <sys/wait.h>

#include "app/Version.h"

// `throng --version` says what built it, as a recording's header does, and exits 0.
TEST(Version, TheProgramSaysItsNameVersionAndCommitAndExitsZero) {
    // Standard error is folded in, so a stray warning there also breaks the exact comparison
    // below.
    FILE* pipe = popen((std::string(THRONG_BINARY) + " --version 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[256];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    // pclose gives a wait status, so a normal exit must be confirmed before the exit code is taken
    // from it.
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(out, App::BuildDescription() + "\n");
    EXPECT_TRUE(std::regex_match(out, std::regex(R"(throng \d+\.\d+(\.\d+)*( \(commit [0-9a-f]{4,}\))?\n)"))) << out;
    EXPECT_STRNE(App::ProgramVersion(), "unknown") << "the build names the version";
}
