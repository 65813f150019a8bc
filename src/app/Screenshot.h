// Pictures of the game: frames rendered off the screen, the last one written as PNG.
#pragma once

#include <iosfwd>

#include "Options.h"

namespace App {

// Plays --frames frames (default 60) of the scene the options name at 1/60 s
// each and writes the last one to options.screenshotPath. Prints one JSON line
// on `out` (file, size, draw calls, triangles); reasons for failing go to
// `err`. Returns the process exit code.
int RunScreenshot(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace App
