// Runs the game program as a child process, its output caught in files, and
// says how it ended: for tests of what only a whole process shows (exit
// status, a fatal signal, files left behind).
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

struct Outcome {
    int status = -1;  // exit status, or -1 when ended by a signal
    int signal = 0;   // the signal that ended it, or 0
    std::string out, err;
};

inline std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `program` with `args`, and `env` ("NAME=value" each) added to the
// environment; stdout and stderr go through files in `dir`.
inline Outcome RunChild(const std::string& program, const std::filesystem::path& dir,
                        const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    const std::filesystem::path out = dir / "child-stdout.txt", err = dir / "child-stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, STDOUT_FILENO);
        dup2(e, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome outcome;
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    outcome.out = Slurp(out);
    outcome.err = Slurp(err);
    return outcome;
}

// Runs this test program again under a virtual display of its own, with only
// the tests `filter` names and `childFlag` ("NAME=1") set, so the child knows
// it is the one to draw. The GL driver allocates for the life of the process:
// no leak check in there.
inline Outcome RunThisUnderDisplay(const std::filesystem::path& dir, const std::string& filter,
                                   const std::string& childFlag) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return RunChild("/usr/bin/xvfb-run", dir,
                    {"-a", "-s", "-screen 0 1280x1024x24 -noreset", self, "--gtest_filter=" + filter},
                    {childFlag, "ASAN_OPTIONS=detect_leaks=0"});
}

}  // namespace TestSupport
