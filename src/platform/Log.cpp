#include "platform/Log.h"

#include <iostream>

namespace Platform {

ILog::~ILog() = default;

void StderrLog::Write(const std::string& line) {
    // One insertion so a line is not split by anything else writing to stderr.
    std::cerr << (line + '\n') << std::flush;
}

void RecordingLog::Write(const std::string& line) {
    lines_.push_back(line);
    if (forward_) forward_->Write(line);
}

}  // namespace Platform
