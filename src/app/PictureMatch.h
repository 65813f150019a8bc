// The game a picture shows, played without a window: empty settings (the
// stored level is --level), the autoplay bot or a scripted pointer when asked,
// the screen a picture of that size has, the scene reached through the menu's
// own controls, and play up to the moment asked for. Drawing it is the
// caller's part; nothing here draws or changes what the game does, so the
// match is the one `--headless` plays with the same seed, level and pointer.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/Log.h"
#include "app/Host.h"
#include "app/Options.h"
#include "platform/SettingsStore.h"
#include "platform/scene/Engine.h"

namespace App {

// Game seconds a search for an event gives the match at most.
inline constexpr double kMomentCapSeconds = kAutoplaySeconds;

class PictureMatch {
public:
    // `framebuffer`: the picture's size in pixels; the interface is fitted to it as on a screen of that size.
    PictureMatch(const Options& options, Platform::Vec2 framebuffer);
    PictureMatch(const PictureMatch&) = delete;
    PictureMatch& operator=(const PictureMatch&) = delete;

    // Loads the authored data; false, with every error on `err`, when it is bad.
    bool Load(std::ostream& err);
    // Enters the scene and plays to the moment the options ask for: --at, or
    // else --frames frames (default 60). Returns 0, or 1 with the reason on
    // `err` when the menu lacks the control to tap or the moment never comes.
    int Play(std::ostream& err);

    Platform::Engine& engine() { return host_.engine(); }
    // What the picture shows: scene, frames and game time played, the moment
    // and when its event came, the result, the controls on screen, the
    // headless summary's stateHash and, in a game, its crowds.
    nlohmann::ordered_json Facts();

private:
    // Plays to the first frame the event is seen; false, saying why, when the
    // match ends or the cap passes first.
    bool PlayToEvent(Moment::Event event, std::ostream& err);
    // The frame of the match, played through, at which the most soldiers of
    // and against the player's crowd are in reach (the latest of equals), and
    // the state hash there; false, saying why, when there is no fight at all.
    bool FindBattle(std::uint64_t& frame, std::uint64_t& hash, std::ostream& err);
    void PlayUntilTime(double seconds);

    const Options& options_;
    Platform::Vec2 framebuffer_;
    Platform::MemorySettingsStore settings_;
    Platform::RecordingLog log_;
    Host host_;
    Platform::BehaviourRef controller_;   // where the game's world was last found
    std::optional<double> eventSeconds_;  // game time the moment's event came
};

}  // namespace App
