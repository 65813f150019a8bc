// Plays the player's crowd through the pointer alone, the way a person would:
// press, drag towards where the crowd should go, hold, and now and then lift
// the finger and press again elsewhere. It recruits neutrals while small, takes
// pick-ups, kills power-up carriers on the way, attacks weaker crowds, keeps
// away from stronger ones and stays inside the arena. It only reads the match
// (MatchView) and never writes to the world or the scene; its own choices come
// from a generator seeded from the game's seed, so a seed plays one game.
#pragma once

#include <cstdint>
#include <optional>

#include "app/MatchView.h"
#include "platform/PointerInput.h"
#include "platform/Random.h"
#include "platform/TextOut.h"
#include "platform/scene/Engine.h"

namespace App {

// Game seconds an autoplay run lasts at most when no length is asked for.
inline constexpr double kAutoplaySeconds = 600;

class AutoplayBot : public Platform::IPointerSource {
public:
    explicit AutoplayBot(std::uint64_t seed);

    // The engine whose scene the bot looks at; the engine samples the bot, so
    // it is made first and watches the engine once that exists.
    void Watch(Platform::Engine& engine) { engine_ = &engine; }

    Platform::PointerState Sample(double time) override;

    // When set (bot.trace = std::cerr), one line per look: what the bot went for and how it steered.
    Platform::TextOut trace;

private:
    enum class Aim { Roam, Recruit, Pickup, Carrier, Attack };
    struct Goal {
        Aim aim = Aim::Roam;
        std::uint64_t key = 0;  // which neutral, pick-up, carrier or crowd, to hold on to a choice
        Vec3 point{0, 0, 0};
        float value = 0;
    };
    struct Rival;
    struct Threat;

    void Look(double time);
    // The heading to drag towards, in world (x, z).
    Platform::Vec2 Plan(const MatchView& view, double time);
    std::optional<Goal> ChooseGoal(const MatchView& view, const std::vector<Rival>& rivals,
                                   const std::vector<Threat>& threats);
    void Press(double time, Platform::Vec2 heading);
    void Lift(double time);

    Platform::Engine* engine_ = nullptr;
    Platform::Random random_;
    Platform::BehaviourRef controller_;  // where the game controller was last found

    double lastSample_ = 0;
    double nextLook_ = 0;

    // The finger, in screen pixels with y up.
    bool held_ = false;
    bool pressed_ = false;  // a press not yet reported
    Platform::Vec2 anchor_{0, 0};
    Platform::Vec2 finger_{0, 0};
    Platform::Vec2 fingerGoal_{0, 0};
    float dragRadius_ = 0;  // pixels from the anchor the finger goes to
    double liftAt_ = 0;     // when the finger next comes up
    double pressAt_ = 0;    // when, being up, it comes down again

    Goal goal_;
    bool hasGoal_ = false;
    // Waiting pays while the crowd grows past its best or rivals drop out; kills
    // in skirmishes that leave it no bigger do not count.
    int bestUnits_ = 0;  // the most units the crowd has had
    std::size_t rivalsLeft_ = 0;
    double lastGain_ = 0;  // game time of the last such gain
    // The last clash: a unit lost on either side.
    int lastUnits_ = 0;
    int rivalUnits_ = 0;
    int kills_ = 0;
    double lastClash_ = 0;
};

}  // namespace App
