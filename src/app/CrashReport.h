// What a crash leaves behind: on a fatal signal (SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE, SIGILL) or an exception that ends the program, a report file beside
// the settings file ("crash-<UTC time>-<pid>.txt": the build, the command
// line, the cause, the stack and the match's replay so far, which
// `throng --replay` plays), its path on stderr; the next start mentions each
// new report once.
//
// Everything the signal handler needs (the file name, the report's opening
// lines, an alternate stack) is made when it is installed: the handler itself
// only calls open, write, fsync, close, backtrace and raise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace App {

// Makes `dir` if needed and installs the handlers; a report goes to `dir`.
void InstallCrashReport(const std::filesystem::path& dir, int argc, const char* const* argv);

// Says on `err` which reports in `dir` no start has mentioned yet and marks
// them seen ("<report>.seen" beside each).
void MentionEarlierCrashes(const std::filesystem::path& dir, std::ostream& err);

// For an exception that reached the top of the program: writes the report now.
void ReportException(const std::string& what);

// The path of the report this run would write ("" before InstallCrashReport).
std::string CrashReportPath();

// Test hook: $THRONG_TEST_CRASH_AFTER_FRAMES=N makes the host (app/Host.h)
// call CrashForTest after its N-th frame (0 or unset: never).
std::int64_t TestCrashFrame();
// Test hook: falls over as $THRONG_TEST_CRASH_KIND says: "segv" (the
// default) raises SIGSEGV, "abort" calls abort(), "overflow" recurses until
// the stack runs out, "throw" throws a std::runtime_error.
void CrashForTest();

}  // namespace App
