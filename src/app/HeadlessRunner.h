// The headless front end: the game scene played without a window at fixed
// frame times through the host, by the autoplay bot, a scripted pointer or
// nobody, with progress on one stream and a JSON summary on the other.
#pragma once

#include <iosfwd>

#include "app/Host.h"
#include "app/MatchState.h"
#include "app/Options.h"

namespace App {

// Runs the game as the options ask; prints progress on `progress` and the JSON
// summary line on `out`. Returns the process exit code.
int RunHeadless(const Options& options, std::ostream& out, std::ostream& progress);

// Loads and checks the authored data, lists every error on `err`, and returns 0
// when it is sound, 2 when it is not.
int ValidateData(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace App
