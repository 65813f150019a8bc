// Finds, every frame, what each unit has in reach: the first enemy unit in the
// units' order, else the first power-up carrier; the answer is its AttackState.
// Marks every projectile that reached an enemy unit or a carrier for impact.
// The answers are those of walking every pair in order; a grid spares the
// distant pairs, so crowds of thousands cost little more per unit than a few.
#pragma once

#include <utility>
#include <vector>

#include "game/systems/combat/EngagementSearch.h"
#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class CheckClosePlayersSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<UnitComponent, DamageComponent>> unitFilter;
    Platform::EcsFilterField<Platform::Inc<NeutralTag, TransformComponent, HealthComponent>> neutralPowerupFilter;
    Platform::EcsFilterField<Platform::Inc<ProjectileComponent>> projectileFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override {
        b(_world, _engine, unitFilter, neutralPowerupFilter, projectileFilter);
    }
    void Run() override;

private:
    void Gather();
    void Write();

    // Scratch reused from frame to frame; nothing here carries over in meaning.
    std::vector<Entity> units_, carriers_, projectiles_;
    std::vector<TransformRef> transforms_;  // each unit's, in units_'s order
    EngagementFrame frame_;
    EngagementSearch search_;
    EngagementResult result_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> impactOrder_;  // (unit or carrier, projectile)
};

}  // namespace Ecs
