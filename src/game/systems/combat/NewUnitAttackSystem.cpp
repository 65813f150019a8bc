#include "game/systems/combat/NewUnitAttackSystem.h"

#include "game/frame/GameSounds.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

constexpr float kAimHeight = 0.18f;  // world units above the target's origin: its body, not its feet
constexpr int kMissDraws = 10;       // the miss draw is an integer in 0..9
constexpr int kFirstMiss = 6;        // draws of 6 or more miss: 4 chances in 10
constexpr int kDoubleDamageFactor = 2;

// Attacker type by row, target type by column: sword, archer, wizard.
constexpr bool kCanMiss[3][3] = {
    {false, false, true},
    {true, false, false},
    {false, true, false},
};

}  // namespace

bool NewUnitAttackSystem::IsMissChance(int unitType, int targetUnitType) {
    const bool known =
        unitType >= kSword && unitType <= kWizard && targetUnitType >= kSword && targetUnitType <= kWizard;
    return known && kCanMiss[unitType][targetUnitType];
}

void NewUnitAttackSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    for (Entity attacker : triggeredUnitFilter) {
        const AttackEvent attack = _world->Get<AttackEvent>(attacker);
        // A target that died since the attack started takes nothing; the event
        // waits until the unit's next attack start replaces it.
        if (!_world->IsAlive(attack.attackEntity)) continue;
        const UnitComponent& unit = _world->Get<UnitComponent>(attacker);
        int damage = _world->Get<DamageComponent>(attacker).damage;
        if (_world->Has<DoubleDamageState>(attacker)) damage *= kDoubleDamageFactor;

        // Carriers carry no shield and no unit type: an attack on one always lands.
        if (attack.isNeutralAttack) {
            const TransformRef carrier = _world->Get<TransformComponent>(attack.attackEntity).transform;
            const Vec3 at = scene.WorldPosition(carrier.object);
            Shoot(attacker, at);
            Sounds::PlayAt(*_engine, Sounds::ByUnitType(Sounds::kAttack, unit.unitType), at,
                           unit.playerId == Sounds::kHumanPlayerId);
            QueueDamage({.damage = damage,
                         .range = attack.distance,
                         .entityToAttack = attack.attackEntity,
                         .isNeutralAttack = true});
            _world->Del<AttackEvent>(attacker);
            continue;
        }

        const UnitComponent& target = _world->Get<UnitComponent>(attack.attackEntity);
        // The shot flies whether or not the attack lands.
        const Vec3 at = scene.WorldPosition(target.transform.object);
        ShotProjectileEvent& shot = Shoot(attacker, at);
        // Heard where it lands: the attacker stands within its reach of there,
        // and the target's place is already known.
        const bool players = unit.playerId == Sounds::kHumanPlayerId || target.playerId == Sounds::kHumanPlayerId;
        Sounds::PlayAt(*_engine, Sounds::ByUnitType(Sounds::kAttack, unit.unitType), at, players);
        // A shield turns every attack aside before any draw; otherwise a type
        // weak against its target's type misses 4 times in 10.
        const bool missed =
            _world->Has<ShieldState>(attack.attackEntity) ||
            (IsMissChance(unit.unitType, target.unitType) && _engine->random.Range(0, kMissDraws) >= kFirstMiss);
        if (missed) {
            shot.isMissed = true;
            Sounds::PlayAt(*_engine, Sounds::kMiss, at, players);
            _world->Del<AttackEvent>(attacker);
            _engine->telemetry.Add("misses");
            // A miss ends the whole run: the attacks not yet visited keep their
            // events and are resolved in a later frame.
            return;
        }
        QueueDamage({.damage = damage,
                     .entityId = unit.playerId,
                     .range = attack.distance,
                     .entityToAttack = attack.attackEntity,
                     .parentEntity = unit.parentEntity});
        _world->Del<AttackEvent>(attacker);
    }
}

ShotProjectileEvent& NewUnitAttackSystem::Shoot(Entity attacker, Vec3 position) {
    ShotProjectileEvent& shot = _world->Get<ShotProjectileEvent>(attacker);
    shot.direction = position + Vec3(0, kAimHeight, 0);
    return shot;
}

void NewUnitAttackSystem::QueueDamage(const DealDamageEvent& damage) {
    _world->Get<DealDamageEvent>(_world->NewEntity()) = damage;
    _engine->telemetry.Add("hits");
}

}  // namespace Ecs
