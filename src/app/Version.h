// What built this program: its name, the version the build names and the
// commit it was configured at. `throng --version`, a recording's header and a
// crash report all say it the same way.
#pragma once

#include <string>

namespace App {

// "throng"
const char* ProgramName();
// "0.1": the build's project version.
const char* ProgramVersion();
// "7cc75fa": the commit as of configuring the build; "" when unknown.
const char* ProgramCommit();

// "throng 0.1 (commit 7cc75fa)"; without the commit part when it is unknown.
std::string BuildDescription();

}  // namespace App
