// The sword dash: a sword crowd that has touched another crowd waits, armed,
// until a rival leader stands right ahead of it, then rushes at swordBoostedSpeed
// for 0.33 s, its speed marks shown for the event's time from the start of the dash.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"
#include "game/systems/CrowdPlaces.h"
#include "game/systems/combat/EngagementGrid.h"

namespace Ecs {

class SwordBoostSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<BoostedEvent, UnitParentComponent, TransformComponent>> boostedFilter;
    Platform::EcsFilterField<Platform::Inc<UnitParentComponent, TransformComponent>> unitParentFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, boostedFilter, unitParentFilter); }
    void Run() override;

private:
    bool RivalAhead(Entity leader, const UnitParentComponent& crowd);

    // Every crowd's leader, in filter order, on the grid: read at the run's
    // first armed dash. Kept between runs only so that their storage is reused.
    CrowdPlaces crowds_;
    EngagementGrid grid_;
    bool crowdsPlaced_ = false;  // in this run
};

}  // namespace Ecs
