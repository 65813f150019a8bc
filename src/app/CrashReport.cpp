/*
 * Prepares everything a crash report needs while the program is healthy, then writes the report
 * once with plain write calls when it falls over. InstallCrashReport fills the path and opening
 * lines before it hooks the signals and the terminate handler. OnSignal, OnTerminate and
 * ReportException each take a backtrace and pass it to WriteReport, which does nothing until a
 * path is set or once a report has been started. Under Emscripten no handlers are installed and no
 * stack is taken, so ReportException is the one way in. MentionEarlierCrashes finds reports by
 * file name and leaves a marker beside each.
 */
#include "app/CrashReport.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <ostream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#if !defined(__EMSCRIPTEN__)
#include <execinfo.h>
#endif

#include "app/Replay.h"
#include "platform/BuiltForSize.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace App {

namespace {

#if !defined(__EMSCRIPTEN__)
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kMaxFrames = 64;  // of the stack

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV (invalid memory access)";
        case SIGABRT: return "SIGABRT (abort)";
        case SIGBUS: return "SIGBUS (bus error)";
        case SIGFPE: return "SIGFPE (arithmetic fault)";
        case SIGILL: return "SIGILL (illegal instruction)";
        default: return "a fatal signal";
    }
}
#endif

// A fixed array, so the handler needs no allocation to use it. Empty means not installed, and
// WriteReport then returns at once.
char reportPath[4096] = {};
std::string opening;  // the report's first lines, made at install and never changed
volatile std::sig_atomic_t written = 0;

// write may take only part of the bytes, so this loops on the rest. An error or a zero return
// drops the remainder, as a crashing program has nowhere to report it.
void Put(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k <= 0) return;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
}
void Put(int fd, const char* text) { Put(fd, text, std::strlen(text)); }
void Put(int fd, std::string_view text) { Put(fd, text.data(), text.size()); }
// Formats without allocating: digits are stored last first, then printed backwards, so -42 stores
// '2', '4' and prints "-", "4", "2". Negating as unsigned keeps the smallest long long well
// defined, and the do loop makes 0 print "0".
void PutNumber(int fd, long long v) {
    char digits[24];
    int n = 0;
    const bool negative = v < 0;
    unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do digits[n++] = static_cast<char>('0' + u % 10);
    while ((u /= 10) > 0);
    if (negative) Put(fd, "-");
    while (n > 0) Put(fd, &digits[--n], 1);
}

// Async-signal-safe: open, write, fsync, close, backtrace_symbols_fd and the
// recording's own write(2) walk.
void WriteReport(const char* cause, const char* detail, void* const* frames, int frameCount) {
    if (written || reportPath[0] == '\0') return;
    // Set before any work, so a second fault while writing, or the SIGABRT from OnTerminate's
    // abort, cannot start another report.
    written = 1;
    // O_EXCL and O_NOFOLLOW refuse an existing file or link instead of overwriting it; 0600 keeps
    // the command line and replay readable by the owner alone.
    const int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Put(STDERR_FILENO, "throng: crashed, and could not write the crash report ");
        Put(STDERR_FILENO, reportPath);
        Put(STDERR_FILENO, "\n");
        return;
    }
    Put(fd, opening);
    Put(fd, "cause: ");
    Put(fd, cause);
    Put(fd, detail);
    Put(fd, "\ntime: ");
    PutNumber(fd, static_cast<long long>(std::time(nullptr)));
    Put(fd,
        " (seconds since 1970, UTC)\nstack (innermost first; addr2line -f -C -e THE_BINARY +OFFSET names a line):\n");
#if !defined(__EMSCRIPTEN__)
    if (frameCount > 0) backtrace_symbols_fd(const_cast<void* const*>(frames), frameCount, fd);
#else
    (void)frames;
    (void)frameCount;
#endif
    if (const MatchRecorder* recorder = CrashRecorder()) {
        Put(fd, "\n");
        Put(fd, kCrashReplayMarker);
        Put(fd, "\n");
        recorder->Stable().WriteTo(fd);
        Put(fd, "\nend of report\n");
    } else {
        Put(fd, "\nno match was being recorded\n");
    }
    ::fsync(fd);
    ::close(fd);
    Put(STDERR_FILENO, "throng: crashed: ");
    Put(STDERR_FILENO, cause);
    Put(STDERR_FILENO, detail);
    Put(STDERR_FILENO, "\nthrong: crash report written to ");
    Put(STDERR_FILENO, reportPath);
    Put(STDERR_FILENO, "\n");
}

#if !defined(__EMSCRIPTEN__)
void OnSignal(int sig, siginfo_t*, void*) {
    void* frames[kMaxFrames];
    const int n = backtrace(frames, kMaxFrames);
    WriteReport("signal ", SignalName(sig), frames, n);
    // Fall over as the signal would have made us: the exit status, a core file
    // and a debugger's view stay what they were.
    std::signal(sig, SIG_DFL);
    // The signal is blocked while its own handler runs, so this one stays pending and takes the
    // default action when OnSignal returns.
    std::raise(sig);
}

// Rethrowing the current exception is how its text is reached; a type outside std::exception keeps
// the initial wording. The closing abort passes through OnSignal, which adds no second report.
void OnTerminate() {
    std::string what = "an exception of a type not derived from std::exception";
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            what = ex.what();
        } catch (...) {
        }
    } else {
        what = "std::terminate called with no exception";
    }
    void* frames[kMaxFrames];
    const int n = backtrace(frames, kMaxFrames);
    WriteReport("uncaught exception: ", what.c_str(), frames, n);
    std::abort();
}
#endif

std::string UtcStamp(std::time_t t, const char* format) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

}  // namespace

void InstallCrashReport(const std::filesystem::path& dir, int argc, const char* const* argv) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::time_t now = std::time(nullptr);
    const std::string path =
        (dir / ("crash-" + UtcStamp(now, "%Y%m%dT%H%M%SZ") + "-" + std::to_string(::getpid()) + ".txt")).string();
    // The terminating zero needs a byte too, so 4095 characters is the longest path accepted.
    // Returning here also leaves the handlers uninstalled.
    if (path.size() >= sizeof reportPath) return;  // no report rather than a cut name
    std::string text = std::string(kCrashFirstLine) + "\nbuild: " + BuildDescription() +
                       "\nstarted: " + UtcStamp(now, "%Y-%m-%dT%H:%M:%SZ") + "\npid: " + std::to_string(::getpid()) +
                       "\ncommand:";
    for (int i = 0; i < argc; ++i) text += std::string(" ") + argv[i];
    opening = text + "\n";
    std::memcpy(reportPath, path.c_str(), path.size() + 1);
    written = 0;

#if !defined(__EMSCRIPTEN__)
    // The handler runs on a stack of its own, so a stack overflow is reported too.
    static std::vector<char> altStack(std::max<std::size_t>(SIGSTKSZ, 256u << 10));
    // The system keeps using this memory after the function returns, which is why altStack is
    // static.
    stack_t ss{};
    ss.ss_sp = altStack.data();
    ss.ss_size = altStack.size();
    ::sigaltstack(&ss, nullptr);
    // The first backtrace loads the unwinder; done here, not in the handler.
    void* frames[4];
    backtrace(frames, 4);
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    // Without SA_ONSTACK the handler would run on the overflowed stack and fault again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
    std::set_terminate(OnTerminate);
#endif
}

void MentionEarlierCrashes(const std::filesystem::path& dir, std::ostream& err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> unseen;
    // With the error code overloads, a missing or unreadable directory ends the loop instead of
    // throwing.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Ten is the length of "crash-" plus ".txt". The ".seen" markers fail the suffix test.
        if (name.rfind("crash-", 0) != 0 || name.size() < 10 || name.substr(name.size() - 4) != ".txt") continue;
        if (name == fs::path(reportPath).filename().string()) continue;
        std::error_code e2;
        if (!it->is_regular_file(e2) || fs::exists(it->path().string() + ".seen", e2)) continue;
        unseen.push_back(it->path());
    }
    // The UTC stamp has a fixed width, so name order is oldest first, to the second.
    std::sort(unseen.begin(), unseen.end());
    for (const fs::path& report : unseen) {
        err << "throng: an earlier run crashed; its report is " << report.string()
            << " (throng --replay plays the match it holds)\n";
        // Marked only after being mentioned; if the marker cannot be created, the next start
        // mentions the report again.
        const int fd =
            ::open((report.string() + ".seen").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
}

// Returns to the caller instead of ending the program; a later crash in the same run then writes
// no report.
void ReportException(const std::string& what) {
#if !defined(__EMSCRIPTEN__)
    void* frames[kMaxFrames];
    const int n = backtrace(frames, kMaxFrames);
    WriteReport("exception: ", what.c_str(), frames, n);
#else
    WriteReport("exception: ", what.c_str(), nullptr, 0);
#endif
}

std::string CrashReportPath() { return reportPath; }

// The whole value must be a positive number: "120" gives 120, while "12x", "-3" and "0" give 0.
std::int64_t TestCrashFrame() {
    const char* value = std::getenv("THRONG_TEST_CRASH_AFTER_FRAMES");
    if (!value || !*value) return 0;
    char* end = nullptr;
    const long long n = std::strtoll(value, &end, 10);
    return *end == '\0' && n > 0 ? n : 0;
}

// Deeper than any stack: each call keeps a page of its own alive.
volatile int deepest = 1 << 30;
// The bound is volatile, so the compiler cannot reason about the depth; reaching it would take
// 2^30 pages of 4096 bytes, 4 TiB of stack. Reading page after the call stops the recursion from
// becoming a loop.
int Descend(int depth) {
    if (depth >= deepest) return 0;
    volatile char page[4096];
    page[0] = static_cast<char>(depth);
    return Descend(depth + 1) + page[0];
}

void CrashForTest() {
    const char* kind = std::getenv("THRONG_TEST_CRASH_KIND");
    const std::string k = kind ? kind : "segv";
    if (k == "throw") throw std::runtime_error("test crash: THRONG_TEST_CRASH_KIND=throw");
    if (k == "abort") std::abort();
    if (k == "overflow") std::exit(Descend(0));
    // Reached for "segv" and for any kind not matched above.
    std::raise(SIGSEGV);
    std::abort();  // SIGSEGV ignored or caught and returned from: still fall over
}

}  // namespace App

THRONG_BUILT_FOR_SIZE_END
