#include "game/systems/combat/DealDamageSystem.h"

namespace Ecs {

void DealDamageSystem::Run() {
    for (Entity event : damageFilter) {
        const DealDamageEvent hit = _world->Get<DealDamageEvent>(event);
        // A target that is already gone takes nothing and dies no second time.
        if (_world->IsAlive(hit.entityToAttack)) {
            // Never clamped: every lethal hit of the frame counts, so one death
            // can credit several kills, and the last hit names the killer.
            HealthComponent& health = _world->Get<HealthComponent>(hit.entityToAttack);
            health.health -= hit.damage;
            if (health.health <= 0) {
                DeathEvent& death = _world->Get<DeathEvent>(hit.entityToAttack);
                death.range = hit.range;
                if (hit.isNeutralAttack) {
                    death.isNeutralDeath = true;
                } else {
                    death.playerId = hit.entityId;
                    if (_world->IsAlive(hit.parentEntity) && _world->Has<PlayerTag>(hit.parentEntity))
                        _world->Get<PlayerKillEvent>(_world->NewEntity());
                }
            }
        }
        _world->Del<DealDamageEvent>(event);
    }
}

}  // namespace Ecs
