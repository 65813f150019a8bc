// The engine's profile as the front ends show it: a block of the headless
// summary, and the rows of the overlay a window draws over the game.
#pragma once

#include <cstddef>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Profile.h"
#include "platform/gl/GlRenderer.h"
#include "platform/render/TextPanel.h"

namespace Platform {
class Engine;
}

namespace App {

// The summary's "profile" block: frames timed, the frame's mean and most
// microseconds, then "steps" (the engine frame's) and "systems" (the
// pipeline's), each in the order it runs, name -> {meanUs, maxUs, share}.
// Means are per frame timed; share is of all the frames' time.
nlohmann::ordered_json ProfileJson(const Platform::Profiler& profiler);

// The overlay's rows: the engine frame's mean and most milliseconds, draw
// calls and triangles of the last picture, then the `topSystems` systems with
// the largest share of the frame.
std::vector<Platform::Render::PanelRow> ProfileRows(const Platform::Profiler& profiler,
                                                    const Platform::Gl::RenderStats& stats, std::size_t topSystems = 6);

// The profile overlay of a window (F3): while shown, the engine's profiler
// runs and the rows are made anew every kRefreshFrames frames from the frames
// since the last time, so they tell of the last half second and stay still
// long enough to read.
class ProfileOverlay {
public:
    static constexpr std::uint64_t kRefreshFrames = 30;

    // Shows or hides it, switching the engine's profiler with it.
    void Toggle(Platform::Engine& engine);
    bool Shown() const { return shown_; }
    // After each engine frame, with what the last picture cost.
    void Update(Platform::Engine& engine, const Platform::Gl::RenderStats& stats);
    // Empty until the first frames have been timed, and while hidden.
    const std::vector<Platform::Render::PanelRow>& Rows() const { return rows_; }

private:
    bool shown_ = false;
    std::vector<Platform::Render::PanelRow> rows_;
};

}  // namespace App
