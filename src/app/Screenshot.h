// Pictures of the game: frames rendered off the screen, the last one written as PNG.
#pragma once

#include <iosfwd>

#include "app/Options.h"

namespace App {

// Plays the scene the options name at 1/60 s a frame, --frames frames
// (default 60) or up to the --at moment (see PictureMatch), and writes the last
// frame to options.screenshotPath. Prints one JSON line on `out` (file, size,
// what the picture shows, what drawing it cost); reasons for failing go to
// `err`. Returns the process exit code.
int RunScreenshot(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace App
