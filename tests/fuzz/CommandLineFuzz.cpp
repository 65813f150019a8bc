// The command line, with any bytes: one argument per line, up to the first NUL
// byte; what follows it is the file "drag" in a scratch directory that the run
// starts in, for --drag-file. A '/' in an argument becomes '_', so arguments
// can only name files in that directory. The parser either stops with a code
// or hands on options the runners can trust.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "fuzz/FuzzSupport.h"
#include "app/Options.h"
#include "platform/PointerInput.h"

namespace {

constexpr std::size_t kMostArguments = 64;

// Silences std::cout and std::cerr for its lifetime: help and usage errors
// would otherwise flood the fuzzer's log.
class Quiet {
public:
    Quiet() : out_(std::cout.rdbuf(sink_.rdbuf())), err_(std::cerr.rdbuf(sink_.rdbuf())) {}
    ~Quiet() {
        std::cout.rdbuf(out_);
        std::cerr.rdbuf(err_);
    }

private:
    std::ostringstream sink_;
    std::streambuf* out_;
    std::streambuf* err_;
};

// Runs in the scratch directory and comes back to where it was.
class InDirectory {
public:
    explicit InDirectory(const std::filesystem::path& dir) : back_(open(".", O_RDONLY | O_DIRECTORY)) {
        Fuzz::Expect(back_ >= 0 && chdir(dir.c_str()) == 0, "can enter the scratch directory");
    }
    ~InDirectory() {
        Fuzz::Expect(fchdir(back_) == 0, "can come back from the scratch directory");
        close(back_);
    }

private:
    int back_;
};

void ExpectUsable(const App::Options& options) {
    Fuzz::Expect(std::isfinite(options.dt) && options.dt > 0 && options.dt <= 1, "--dt is a usable frame time");
    if (options.seconds) Fuzz::Expect(std::isfinite(*options.seconds) && *options.seconds >= 0, "--seconds is finite");
    if (options.frames) Fuzz::Expect(*options.frames >= 0, "--frames is not negative");
    if (options.level) Fuzz::Expect(*options.level >= 0, "--level is not negative");
    if (options.at) Fuzz::Expect(std::isfinite(options.at->seconds) && options.at->seconds >= 0, "--at is finite");
    std::string error;
    auto pointer = Platform::ScriptedPointer::Parse(options.drag, &error);
    Fuzz::Expect(pointer.has_value(), "an accepted drag script parses");
    for (const Platform::ScriptedPointer::Step& step : pointer->Steps())
        Fuzz::Expect(std::isfinite(step.position.x) && std::isfinite(step.position.y), "drag positions are finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const Fuzz::ScratchDir scratch("command-line");
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const std::size_t nul = input.find('\0');
    std::string line(input.substr(0, nul));
    const std::string_view dragFile = nul == std::string_view::npos ? std::string_view{} : input.substr(nul + 1);
    std::ofstream(scratch.Path() / "drag", std::ios::binary | std::ios::trunc).write(dragFile.data(), dragFile.size());

    std::vector<std::string> arguments{"throng"};
    std::istringstream lines(line);
    for (std::string argument; arguments.size() <= kMostArguments && std::getline(lines, argument);) {
        for (char& c : argument)
            if (c == '/') c = '_';
        arguments.push_back(argument);
    }
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    App::Options options;
    std::optional<int> stop;
    {
        InDirectory there(scratch.Path());
        Quiet quiet;
        stop = App::ParseCommandLine(static_cast<int>(arguments.size()), argv.data(), options);
    }
    if (stop)
        Fuzz::Expect(*stop == 0 || *stop == 2, "the parser stops with 0 (help) or 2 (bad usage)");
    else
        ExpectUsable(options);
    return 0;
}
