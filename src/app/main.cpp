#include <exception>
#include <iostream>

#include "HeadlessRunner.h"
#include "Options.h"

int main(int argc, char** argv) {
    App::Options options;
    if (auto code = App::ParseCommandLine(argc, argv, options)) return *code;
    try {
        if (options.validateData) return App::ValidateData(options, std::cout, std::cerr);
        // Only the headless game exists until the renderer lands.
        return App::RunHeadless(options, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "throng: " << e.what() << "\n";
        return 1;
    }
}
