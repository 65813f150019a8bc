// What the fuzz targets share: a scratch directory of their own, and a check
// that stops the run like a sanitizer would when a promise of the code breaks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "support/TempDir.h"

namespace Fuzz {

// The fuzz runs' scratch directories are the tests' own (see TempDir).
using ScratchDir = TestSupport::TempDir;

// A broken promise is a finding: abort, so libFuzzer keeps the input.
inline void Expect(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace Fuzz
