// The diagnostic log: one line per message, for developers, never shown in play.
//
// Use: give the engine one ILog (EngineServices::log) and write lines through
// engine.log(); StderrLog prints them, RecordingLog keeps them for a test and
// may pass them on. A line is a whole message without its line end. Not here:
// levels, filtering or files: a front end that wants them wraps its own ILog.
#pragma once

#include <string>
#include <vector>

namespace Platform {

class ILog {
public:
    virtual ~ILog();
    virtual void Write(const std::string& line) = 0;
};

class StderrLog : public ILog {
public:
    void Write(const std::string& line) override;
};

// Keeps every line so tests can assert on what was reported, optionally
// passing each on.
class RecordingLog : public ILog {
public:
    explicit RecordingLog(ILog* forward = nullptr) : forward_(forward) {}

    void Write(const std::string& line) override;
    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }

private:
    ILog* forward_ = nullptr;  // not owned
    std::vector<std::string> lines_;
};

}  // namespace Platform
