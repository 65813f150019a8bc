// Named counters, filled by the game and read by the
// headless runner's report. Purely observational: nothing reads them back.
//
// Use: the game adds to engine.telemetry with Add("counter") where something
// worth counting happens; a report reads Counters() at the end of a run. Not
// here: time or profiling, and nothing in the game may read a counter back.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Platform {

class Telemetry {
public:
    void Add(const std::string& counter, std::int64_t amount = 1) { counters_[counter] += amount; }
    std::int64_t Get(const std::string& counter) const {
        auto it = counters_.find(counter);
        return it == counters_.end() ? 0 : it->second;
    }
    const std::map<std::string, std::int64_t>& Counters() const { return counters_; }

private:
    std::map<std::string, std::int64_t> counters_;
};

}  // namespace Platform
