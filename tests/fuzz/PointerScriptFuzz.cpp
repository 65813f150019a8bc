// The pointer script of --drag and --drag-file: any text either parses or is
// refused with a reason, and a parsed script gives finite positions whenever
// it is sampled, in the order a match samples it and out of it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/PointerInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    std::string error;
    auto pointer = Platform::ScriptedPointer::Parse(text, &error);
    if (!pointer) {
        Fuzz::Expect(!error.empty(), "a refused script says why");
        return 0;
    }
    const std::vector<Platform::ScriptedPointer::Step> steps = pointer->Steps();
    std::vector<double> times{-1.0, 0.0};
    for (std::size_t i = 0; i < steps.size() && times.size() < 4096; ++i) {
        times.push_back(steps[i].time);
        if (i + 1 < steps.size()) times.push_back(steps[i].time + (steps[i + 1].time - steps[i].time) / 2);
    }
    if (!steps.empty()) times.push_back(steps.back().time + 1);
    for (double t : times) {
        const Platform::PointerState state = pointer->Sample(t);
        Fuzz::Expect(std::isfinite(state.position.x) && std::isfinite(state.position.y),
                     "a parsed script samples to a finite position");
    }
    // A late frame, then an earlier time again (a restarted clock).
    pointer->Sample(1e9);
    pointer->Sample(0);
    return 0;
}
