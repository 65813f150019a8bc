// The game in a desktop window, played with the mouse.
#pragma once

#include <iosfwd>

#include "app/Options.h"

namespace App {

// Opens the window and plays until it is closed. Returns the process exit code.
int RunDesktop(const Options& options, std::ostream& err);

}  // namespace App
