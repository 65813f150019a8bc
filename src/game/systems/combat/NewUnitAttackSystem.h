// Resolves each attack the moment it starts: the attacker fires a shot at its
// target, and unless the target is shielded or the attack misses, the damage is
// queued for this frame. The flying shot is only the picture of the attack.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class NewUnitAttackSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<UnitComponent, DamageComponent, AttackEvent>> triggeredUnitFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, triggeredUnitFilter); }
    void Run() override;

    // Whether an attack of this unit type on that one can miss at all: each type
    // has the one it is weak against (sword on wizard, archer on sword, wizard on archer).
    static bool IsMissChance(int unitType, int targetUnitType);

private:
    // Aims the attacker's shot at a target standing at `position`.
    ShotProjectileEvent& Shoot(Entity attacker, Vec3 position);
    void QueueDamage(const DealDamageEvent& damage);
};

}  // namespace Ecs
