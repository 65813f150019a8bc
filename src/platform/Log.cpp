#include "platform/Log.h"

#include <cstdio>

namespace Platform {

ILog::~ILog() = default;

void StderrLog::Write(const std::string& line) {
    // One write so a line is not split by anything else writing to stderr.
    const std::string whole = line + '\n';
    std::fwrite(whole.data(), 1, whole.size(), stderr);
    std::fflush(stderr);
}

void RecordingLog::Write(const std::string& line) {
    lines_.push_back(line);
    if (forward_) forward_->Write(line);
}

}  // namespace Platform
