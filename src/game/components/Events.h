// Messages between systems and behaviours, and lasting markers. Every event is
// deleted by its consumer; nothing is cleared at the end of a frame.
#pragma once

#include "game/components/RecordTypes.h"

namespace Ecs {

// On every level object, leader, unit and projectile when it becomes an entity.
struct NewObjectEvent {};
THRONG_REFLECT_EMPTY(NewObjectEvent)

struct UnitsChangedEvent {
    int playerId = 0;  // crowd that made the last kill in this crowd; 0 otherwise
};
THRONG_REFLECT(UnitsChangedEvent, playerId)

// Own entity.
struct UnitAddedEvent {
    int playerId = 0;  // the crowd that gains one unit
};
THRONG_REFLECT(UnitAddedEvent, playerId)

// Own entity.
struct CameraCountEvent {
    int unitsCount = 0;  // the player's new number of units
};
THRONG_REFLECT(CameraCountEvent, unitsCount)

struct AttackState {
    Entity attackEntity;
    float distance = 0;
    bool isNeutralAttack = false;  // the target is a power-up carrier
};
THRONG_REFLECT(AttackState, attackEntity, distance, isNeutralAttack)

struct AttackEvent {
    Entity attackEntity;
    float distance = 0;
    bool isNeutralAttack = false;
};
THRONG_REFLECT(AttackEvent, attackEntity, distance, isNeutralAttack)

// Own entity.
struct DealDamageEvent {
    int damage = 0;
    int entityId = 0;  // the attacker's crowd id
    float range = 0;   // attack distance
    Entity entityToAttack;
    Entity parentEntity;  // the attacker's leader
    bool isNeutralAttack = false;
};
THRONG_REFLECT(DealDamageEvent, damage, entityId, range, entityToAttack, parentEntity, isNeutralAttack)

struct DeathEvent {
    int playerId = 0;  // the killer's crowd id
    float range = 0;   // distance of the killing attack
    bool isNeutralDeath = false;
};
THRONG_REFLECT(DeathEvent, playerId, range, isNeutralDeath)

// Own entity.
struct PlayerKillEvent {
    int count = 0;  // the kill total after this kill
};
THRONG_REFLECT(PlayerKillEvent, count)

struct ShotProjectileEvent {
    Vec3 direction{0, 0, 0};  // world point the shot aims at
    bool isMissed = false;
};
THRONG_REFLECT(ShotProjectileEvent, direction, isMissed)

struct ImpactProjectileEvent {};
THRONG_REFLECT_EMPTY(ImpactProjectileEvent)

struct BoostedEvent {
    float timer = 0;            // seconds left
    bool isSwordBoost = false;  // a sword dash rather than a speed boost
};
THRONG_REFLECT(BoostedEvent, timer, isSwordBoost)

struct ShieldEvent {
    float timer = 0;       // seconds left
    bool boosted = false;  // already applied to the units
};
THRONG_REFLECT(ShieldEvent, timer, boosted)

struct DamageEvent {
    float timer = 0;       // seconds left
    bool boosted = false;  // already applied to the units
};
THRONG_REFLECT(DamageEvent, timer, boosted)

struct ShieldState {};
THRONG_REFLECT_EMPTY(ShieldState)

struct DoubleDamageState {};
THRONG_REFLECT_EMPTY(DoubleDamageState)

struct ChangeUnitTypeEvent {
    int unitType = 0;  // the type to change to
};
THRONG_REFLECT(ChangeUnitTypeEvent, unitType)

// Own entity: the replaced crowd's id and its running boosts.
struct ChangedTypeEvent {
    int playerId = 0;
    bool isShielded = false;
    bool isDoubleDamaged = false;
    bool isSpeeded = false;
    float shieldTimer = 0;
    float doubleDamagTimer = 0;
    float speedTimer = 0;
};
THRONG_REFLECT(ChangedTypeEvent, playerId, isShielded, isDoubleDamaged, isSpeeded, shieldTimer, doubleDamagTimer,
               speedTimer)

struct DontAllowChangeTypeState {};
THRONG_REFLECT_EMPTY(DontAllowChangeTypeState)

struct BoundedEvent {};
THRONG_REFLECT_EMPTY(BoundedEvent)

struct PlayerCantMoveEvent {};
THRONG_REFLECT_EMPTY(PlayerCantMoveEvent)

// Own entity.
struct WinEvent {};
THRONG_REFLECT_EMPTY(WinEvent)

// Own entity.
struct LoseEvent {};
THRONG_REFLECT_EMPTY(LoseEvent)

}  // namespace Ecs
