// The sounds the game asks for, by their names in the sound bank
// (data/sounds.json), and how an event of the battle is played: from where it
// happens, the player's crowd's own events before the rest when voices run
// short, the result and the interface in the middle. Calls only: a sound never
// feeds back into play, so nothing here touches a record, a scene object or
// the random generator.
#pragma once

#include <cstddef>
#include <string_view>

#include "game/components/Records.h"
#include "platform/scene/Engine.h"

namespace Ecs::Sounds {

inline constexpr std::string_view kRecruit = "recruit";
inline constexpr std::string_view kMiss = "miss";
inline constexpr std::string_view kDeath = "death";
inline constexpr std::string_view kPlayerKill = "playerKill";
inline constexpr std::string_view kCarrierAppears = "carrierAppears";
inline constexpr std::string_view kPickupSpeed = "pickupSpeed";
inline constexpr std::string_view kPickupShield = "pickupShield";
inline constexpr std::string_view kPickupDamage = "pickupDamage";
inline constexpr std::string_view kBoostStart = "boostStart";
inline constexpr std::string_view kBoostEnd = "boostEnd";
inline constexpr std::string_view kCrowdWiped = "crowdWiped";
inline constexpr std::string_view kWin = "win";
inline constexpr std::string_view kLose = "lose";
inline constexpr std::string_view kMatchMusic = "match";
// By unit type: sword, archer, wizard.
inline constexpr std::string_view kAttack[] = {"swordHit", "arrowShot", "wizardBolt"};
inline constexpr std::string_view kChangeTo[] = {"pickupChangeSword", "pickupChangeArcher", "pickupChangeWizard"};

// Every name above, for the check against the sound bank.
inline constexpr std::string_view kAll[] = {kRecruit,     kMiss,         kDeath,        kPlayerKill,  kCarrierAppears,
                                            kPickupSpeed, kPickupShield, kPickupDamage, kBoostStart,  kBoostEnd,
                                            kCrowdWiped,  kWin,          kLose,         kMatchMusic,  kAttack[0],
                                            kAttack[1],   kAttack[2],    kChangeTo[0],  kChangeTo[1], kChangeTo[2]};

// The id the human player's crowd, units and kills carry.
inline constexpr int kHumanPlayerId = 0;

// A sound by unit type; an unknown type has none (empty).
inline std::string_view ByUnitType(const std::string_view (&sounds)[3], int unitType) {
    return unitType >= kSword && unitType <= kWizard ? sounds[static_cast<std::size_t>(unitType)] : std::string_view{};
}

// An event of the battle, heard from where it happens.
inline void PlayAt(Platform::Engine& engine, std::string_view sound, Vec3 at, bool players, float pitch = 1) {
    if (sound.empty()) return;
    engine.audio().Play(sound, {.priority = players ? Platform::SoundPriority::Player : Platform::SoundPriority::World,
                                .positional = true,
                                .position = at,
                                .pitch = pitch});
}

// Heard in the middle, above the battle: the player's own reward and the result.
inline void PlayCentred(Platform::Engine& engine, std::string_view sound, Platform::SoundPriority priority) {
    engine.audio().Play(sound, {.priority = priority});
}

}  // namespace Ecs::Sounds
