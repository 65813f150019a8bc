// How a fight should feel, read from the game's records after each frame and
// handed to the renderer as an overlay: a struck soldier or carrier flashes, a
// recruit pops into its place, and a running boost rings its crowd with the
// time it has left (speed, shield and double damage each in their own colour).
// It only reads: the world, the scene and the random generator stay as they were.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/render/Overlay.h"
#include "platform/scene/Engine.h"

namespace App {

// Seconds each look lasts.
inline constexpr float kFlashSeconds = 0.12f;
inline constexpr float kFlashGapSeconds = 0.4f;  // from one flash's start to the next one's at the soonest
inline constexpr float kPopSeconds = 0.38f;

// The drawn size of a recruit `age` seconds after it joined: from small to a
// little too big, then settling on 1.
float PopScale(float age);

class MatchPresenter {
public:
    // Looks at the match as it stands after the engine's latest frame; another
    // call within the same frame changes nothing.
    void Observe(Platform::Engine& engine);

    const Platform::Render::Overlay& Overlay() const { return overlay_; }

private:
    struct Watched {
        int health = 0;
        double hitAt = -1e9;     // game seconds of the fall in health that started the last flash
        double joinedAt = -1e9;  // game seconds it was first seen in a crowd
        std::uint64_t seen = 0;  // the frame it was last found in
    };

    void Forget();

    Platform::BehaviourRef controller_;  // where the game's world was found
    Platform::BehaviourRef watching_;    // the controller whose world `watched_` is about
    std::uint64_t frame_ = ~std::uint64_t{0};
    std::unordered_map<std::uint64_t, Watched> watched_;  // by entity index and generation
    Platform::Render::Overlay overlay_;
};

}  // namespace App
