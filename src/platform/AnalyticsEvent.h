// One analytics event as the sinks build it: a name and its fields, the JSON
// object a sink writes. Read by code that looks at recorded events; sinks and
// the engine need only platform/Analytics.h.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace Platform {

struct AnalyticsEvent {
    std::string name;  // "game_started", "game_finished"
    nlohmann::json fields = nlohmann::json::object();
};

// {"event": name, ...fields}; a field named "event" is overridden by the name.
nlohmann::json ToJson(const AnalyticsEvent& event);

}  // namespace Platform
