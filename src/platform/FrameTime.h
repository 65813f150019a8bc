// Time as the game sees it during one engine frame.
//
// Use: read engine.time in behaviours and systems: deltaTime for what moves on
// the game's clock, unscaledDeltaTime for what must not follow timeScale,
// fixedDeltaTime in FixedUpdate. The engine fills it at the start of each frame
// (Engine.h, step 1); the game sets timeScale and targetFrameRate. Not here:
// the clock itself, which the front end reads and hands to Engine::Frame.
#pragma once

#include <cstdint>

namespace Platform {

struct FrameTime {
    float deltaTime = 0;           // scaled seconds of this frame, after the clamp
    float unscaledDeltaTime = 0;   // seconds of this frame, after the clamp
    double time = 0;               // scaled seconds since the engine started, this frame included
    float fixedDeltaTime = 0.02f;  // seconds of one fixed step
    float timeScale = 1;
    // A frame longer than this counts as this long, so a loading hitch can
    // neither skip the start-of-level layout nor let objects tunnel.
    float maximumDeltaTime = 0.1f;
    int targetFrameRate = 60;      // frames per second the main loop aims for
    std::uint64_t frameCount = 0;  // frames completed
};

}  // namespace Platform
