// What a player sees of a running match, read from the game's entity world and
// the scene without changing either: the crowds with their strength, the
// neutrals, the power-up carriers and the pick-ups lying on the arena.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/ecs/EcsEntity.h"
#include "platform/ecs/EcsWorld.h"
#include "platform/scene/Engine.h"

namespace App {

using Platform::Vec3;

struct CrowdView {
    Platform::Entity entity;
    int playerId = 0;
    bool isPlayer = false;
    int unitType = 0;  // 0 sword, 1 archer, 2 wizard
    int units = 0;
    Vec3 position{0, 0, 0};  // the leader's
    Vec3 velocity{0, 0, 0};  // world units per second along its current heading
    float speed = 0;         // world units per second
    float health = 0;        // summed over its units
    float damageRate = 0;    // damage per second summed over its units, double damage included
    float reach = 0;         // the longest attack radius among its units
    bool shielded = false;   // attacks on it miss while the shield lasts
    float shieldLeft = 0;    // seconds
    bool doubleDamage = false;
    bool speedBoosted = false;
};

struct WalkerView {
    Platform::Entity entity;
    Vec3 position{0, 0, 0};
    Vec3 velocity{0, 0, 0};  // world units per second
    int health = 0;          // carriers only
};

enum class PickupKind { Speed, Shield, Damage, ChangeType };

struct PickupView {
    Platform::ObjectRef object;
    PickupKind kind = PickupKind::Speed;
    int unitType = 0;  // ChangeType: the type it turns a crowd into
    Vec3 position{0, 0, 0};
};

struct MatchView {
    float bounds = 0;                 // arena size; the player's crowd turns back at 1.3 times it
    bool playerStopped = false;       // the level has ended for the player's crowd
    std::optional<CrowdView> player;  // none while its crowd is gone or being rebuilt
    std::vector<CrowdView> rivals;
    std::vector<WalkerView> neutrals;  // recruitable
    std::vector<WalkerView> carriers;  // power-up carriers
    std::vector<PickupView> pickups;
    int kills = 0;  // by the player's crowd in this level
};

// The game controller's world in the engine's current scene, or nullptr (in
// the menu, or once the controller has torn its world down). `cache` remembers
// where the controller was found; the scene is searched again when it is gone.
Platform::EcsWorld* FindGameWorld(Platform::Engine& engine, Platform::BehaviourRef& cache);

// Reads the match. Pick-ups are scene objects, so finding them walks the scene;
// a caller that only counts crowds can skip that.
MatchView ReadMatch(Platform::Engine& engine, Platform::EcsWorld& world, bool withPickups = true);

// "player 7 units, rivals 2, kills 3", or "no game" without a world.
std::string DescribeMatch(Platform::Engine& engine, Platform::EcsWorld* world);

}  // namespace App
