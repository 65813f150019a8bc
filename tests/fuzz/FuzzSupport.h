// What the fuzz targets share: a scratch directory of their own, and a check
// that stops the run like a sanitizer would when a promise of the code breaks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <stdlib.h>

namespace Fuzz {

// A fresh directory under $TMPDIR (else /tmp), removed with everything in it
// when the process ends normally. A run stopped by a crash leaves it behind,
// so `make fuzz` points TMPDIR at a folder of its own and clears it.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& label) {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / ("throng-fuzz-" + label + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory in " + base.string());
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Empties the directory, keeping the directory itself.
    void Clear() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }

private:
    std::filesystem::path path_;
};

// A broken promise is a finding: abort, so libFuzzer keeps the input.
inline void Expect(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace Fuzz
