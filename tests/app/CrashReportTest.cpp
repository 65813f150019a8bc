#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

// A child headless run falls over through the test hook; its crash report must
// be beside the settings with the replay up to the crash in it.

namespace {

namespace fs = std::filesystem;

using TestSupport::Outcome;
using TestSupport::Slurp;

Outcome Exec(const fs::path& dir, const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return TestSupport::RunChild(THRONG_BINARY, dir, args, env);
}

std::vector<fs::path> Reports(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("crash-", 0) == 0 && entry.path().extension() == ".txt") found.push_back(entry.path());
    }
    return found;
}

TEST(CrashReport, AFallenRunLeavesItsReplayBesideTheSettingsAndTheNextStartSaysSoOnce) {
    struct Case {
        const char* kind;
        int signal;  // the child ends by this signal, or
        int status;  // with this exit status
        const char* cause;
        const char* inStack;  // a function the stack must name, if any
    } cases[] = {
        {"segv", SIGSEGV, -1, "cause: signal SIGSEGV", "RunHeadless"},
        {"abort", SIGABRT, -1, "cause: signal SIGABRT", "RunHeadless"},
        {"overflow", SIGSEGV, -1, "cause: signal SIGSEGV", "Descend"},  // the handler has a stack of its own
        {"throw", 0, 1, "cause: exception: test crash", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TestSupport::TempDir temp{"crash"};
        const fs::path dir = temp.Path() / "profile";
        const std::string settings = (dir / "settings.json").string();
        const std::vector<std::string> play{
            "--headless", "--frames", "300", "--settings", settings, "--drag", "0.3:500,500;1:700,600;1.2:up"};
        const Outcome crashed = Exec(
            temp.Path(), play, {"THRONG_TEST_CRASH_AFTER_FRAMES=90", std::string("THRONG_TEST_CRASH_KIND=") + c.kind});
        EXPECT_EQ(crashed.signal, c.signal) << crashed.err;
        EXPECT_EQ(crashed.status, c.status) << crashed.err;
        const auto reports = Reports(dir);
        ASSERT_EQ(reports.size(), 1u) << crashed.err;
        const std::string report = Slurp(reports[0]);
        EXPECT_NE(crashed.err.find("crash report written to " + reports[0].string()), std::string::npos) << crashed.err;
        EXPECT_EQ(report.rfind("throng crash report\nbuild: throng ", 0), 0u) << report;
        if (c.inStack) {
            EXPECT_NE(report.find(c.inStack), std::string::npos) << "the stack\n" << report;
        }
        for (const char* part : {c.cause, "\nstack (", "\n--- replay so far", "\"throng\":\"replay\"",
                                 "[\"control\",\"StartLevel\"]", "\nend of report\n"})
            EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
        EXPECT_EQ(fs::status(reports[0]).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);

        // The report plays back to the frame it fell over after.
        const Outcome replayed = Exec(temp.Path(), {"--replay", reports[0].string(), "--settings",
                                                    (temp.Path() / "elsewhere" / "settings.json").string()});
        ASSERT_EQ(replayed.status, 0) << replayed.err;
        EXPECT_EQ(nlohmann::json::parse(replayed.out)["frames"], 90);

        // The next start mentions it, the one after does not.
        const std::vector<std::string> quick{"--headless", "--frames", "3", "--settings", settings};
        const Outcome next = Exec(temp.Path(), quick);
        EXPECT_EQ(next.status, 0);
        EXPECT_NE(next.err.find("an earlier run crashed; its report is " + reports[0].string()), std::string::npos)
            << next.err;
        const Outcome after = Exec(temp.Path(), quick);
        EXPECT_EQ(after.err.find("earlier run crashed"), std::string::npos) << after.err;
        EXPECT_EQ(Reports(dir).size(), 1u);
    }
}

}  // namespace
