/*
 * Turns the timings a Profiler has gathered into a JSON block for the headless summary and into
 * short text rows for the overlay. ProfileJson and ProfileRows only read the profiler;
 * ProfileOverlay is the part that switches it on and off and clears it. Toggle starts a fresh
 * count, and Update builds new rows once enough frames are in, then clears the profiler again so
 * that each set of rows covers its own frames.
 */
#include "app/ProfileReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/scene/Engine.h"

namespace App {

using namespace Platform;

namespace {

// To `places` decimals, dividing last so the figure prints as short as it reads (22.15, not 22.150000000000002).
double Rounded(double value, int places) {
    // 3.14159 to 2 places: scale 100, 314.159 rounds to 314, and 314 / 100 gives 3.14.
    const double scale = std::pow(10.0, places);
    return std::round(value * scale) / scale;
}

nlohmann::ordered_json Group(const Profiler& profiler, ProfileGroup group) {
    // Made an object at once, so a group without zones prints as {} and not as null.
    auto block = nlohmann::ordered_json::object();
    for (const ProfileZone& z : profiler.Zones()) {
        if (z.group != group) continue;
        block[z.name] = {{"meanUs", Rounded(profiler.MeanUs(z), 2)},
                         {"maxUs", Rounded(z.maxUs, 2)},
                         {"share", Rounded(profiler.Share(z), 4)}};
    }
    return block;
}

// Formats with one placeholder may leave out `b`: printf ignores surplus arguments. Text past 63
// characters is cut.
std::string Printed(const char* format, double a, double b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// 12345 as "12,345".
std::string Grouped(std::size_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // For "12345" the comma falls at i = 2, where 5 - 2 = 3 digits are left; i > 0 keeps "123"
        // from becoming ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// "Ecs::UnitColumnSystem" as "UnitColumnSystem": the overlay is narrow.
std::string ShortName(const std::string& name) {
    const auto at = name.rfind("::");
    return at == std::string::npos ? name : name.substr(at + 2);
}

}  // namespace

nlohmann::ordered_json ProfileJson(const Profiler& profiler) {
    return {{"frames", profiler.Frames()},
            {"frameMeanUs", Rounded(profiler.FrameMeanUs(), 2)},
            {"frameMaxUs", Rounded(profiler.FrameMaxUs(), 2)},
            {"steps", Group(profiler, ProfileGroup::Step)},
            {"systems", Group(profiler, ProfileGroup::System)}};
}

std::vector<Render::PanelRow> ProfileRows(const Profiler& profiler, const Gl::RenderStats& stats,
                                          std::size_t topSystems) {
    std::vector<Render::PanelRow> rows;
    rows.push_back(
        {"engine frame", Printed("%.2f ms  max %.2f", profiler.FrameMeanUs() / 1000, profiler.FrameMaxUs() / 1000)});
    rows.push_back({"draw calls", std::to_string(stats.drawCalls)});
    rows.push_back({"triangles", Grouped(stats.triangles)});

    std::vector<const ProfileZone*> systems;
    // Systems that took no time are left out, so fewer than `topSystems` rows may follow.
    for (const ProfileZone& z : profiler.Zones())
        if (z.group == ProfileGroup::System && z.totalUs > 0) systems.push_back(&z);
    // Largest first; equal shares keep the pipeline's order.
    std::stable_sort(systems.begin(), systems.end(),
                     [](const ProfileZone* a, const ProfileZone* b) { return a->totalUs > b->totalUs; });
    if (systems.size() > topSystems) systems.resize(topSystems);
    if (systems.empty()) return rows;
    rows.push_back({"systems", "ms  of frame", true});
    for (const ProfileZone* z : systems)
        rows.push_back(
            {ShortName(z->name), Printed("%.3f  %4.1f%%", profiler.MeanUs(*z) / 1000, 100 * profiler.Share(*z))});
    return rows;
}

void ProfileOverlay::Toggle(Engine& engine) {
    // The profiler is cleared both ways, so times from an earlier showing never mix into the new
    // means.
    shown_ = !shown_;
    engine.profiler.Enable(shown_);
    engine.profiler.Reset();
    rows_.clear();
}

void ProfileOverlay::Update(Engine& engine, const Gl::RenderStats& stats) {
    // Until enough frames are timed the old rows stay up, or none just after Toggle.
    if (!shown_ || engine.profiler.Frames() < kRefreshFrames) return;
    rows_ = ProfileRows(engine.profiler, stats);
    engine.profiler.Reset();
}

}  // namespace App
