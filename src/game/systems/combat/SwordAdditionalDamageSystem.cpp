#include "game/systems/combat/SwordAdditionalDamageSystem.h"

#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

constexpr int kSmallestSweepingCrowd = 13;  // units
constexpr float kReachPerUnit = 0.018f;     // world units of sweep reach per sword unit
constexpr int kSweepDamage = 1;             // per unit per frame, whatever the boosts
// A swept unit falls as if struck from close by.
constexpr float kSweepRange = 1.0f;

}  // namespace

void SwordAdditionalDamageSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    for (Entity sword : swordFilter) {
        const UnitParentComponent& s = _world->Get<UnitParentComponent>(sword);
        if (s.unitType != kSword || s.unitsCount < kSmallestSweepingCrowd) continue;
        const float reach = static_cast<float>(s.unitsCount) * kReachPerUnit;
        const Vec3 centre = scene.WorldPosition(_world->Get<TransformComponent>(sword).transform.object);

        for (Entity other : swordFilter) {
            const UnitParentComponent& c = _world->Get<UnitParentComponent>(other);
            const Vec3 otherCentre = scene.WorldPosition(_world->Get<TransformComponent>(other).transform.object);
            // Strict, so a crowd exactly at the reach is spared; the sword crowd
            // itself and its allies share its id.
            if (!(glm::distance(centre, otherCentre) < reach) || c.playerId == s.playerId) continue;
            for (Entity unit : c.entities)
                _world->Get<DealDamageEvent>(_world->NewEntity()) = {.damage = kSweepDamage,
                                                                     .entityId = s.playerId,
                                                                     .range = kSweepRange,
                                                                     .entityToAttack = unit,
                                                                     .parentEntity = sword,
                                                                     .isNeutralAttack = false};
        }
    }
}

}  // namespace Ecs
