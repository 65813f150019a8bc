// A sword crowd of 13 or more units overruns the crowds it stands on: every
// frame, each unit of another crowd whose leader is within its sweep reach
// (0.018 per sword unit) takes 1 damage, shields and boosts notwithstanding.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"
#include "game/systems/CrowdPlaces.h"
#include "game/systems/combat/EngagementGrid.h"

namespace Ecs {

class SwordAdditionalDamageSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<UnitParentComponent, TransformComponent>> swordFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, swordFilter); }
    void Run() override;

private:
    // Every crowd's leader, in filter order, on the grid; false when no crowd sweeps.
    bool PlaceCrowds();

    // Kept between runs only so that their storage is reused.
    CrowdPlaces crowds_;
    EngagementGrid grid_;
    std::vector<std::uint32_t> swept_;
    std::vector<float> reaches_;  // each crowd's sweep, in filter order; kNoSweep when it does not sweep
};

}  // namespace Ecs
