// The headless runner alone, for a build with no window: the WebAssembly
// build run under Node plays the same matches as the desktop program's
// --headless and --validate-data, so the two can be compared field by field.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/HeadlessRunner.h"
#include "app/Options.h"

namespace {

int Run(int argc, char** argv) {
    App::Options options;
    if (auto code = App::ParseCommandLine(argc, argv, options)) return *code;
    try {
        if (options.validateData) return App::ValidateData(options, std::cout, std::cerr);
        return App::RunHeadless(options, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "throng: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int code = Run(argc, argv);
    // Everything is written and the match is gone: the process ends here, with
    // the output flushed, and not after the C library's and the runtime's own
    // clean-up at exit, which under Node runs as unoptimised code.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}
