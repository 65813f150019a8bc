#include "app/Version.h"

#include <cstring>

// Set for this file alone by the build (see CMakeLists.txt).
#ifndef THRONG_VERSION
#define THRONG_VERSION "unknown"
#endif
#ifndef THRONG_COMMIT
#define THRONG_COMMIT ""
#endif

namespace App {

const char* ProgramName() { return "throng"; }
const char* ProgramVersion() { return THRONG_VERSION; }
const char* ProgramCommit() { return THRONG_COMMIT; }

std::string BuildDescription() {
    std::string text = std::string(ProgramName()) + " " + ProgramVersion();
    if (std::strlen(ProgramCommit()) > 0) text += std::string(" (commit ") + ProgramCommit() + ")";
    return text;
}

}  // namespace App
