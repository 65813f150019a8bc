// Rebuilds a crowd that took a change-type pick-up as a crowd of the new unit
// type: a new leader and as many new units, the old crowd removed at once, and
// a ChangedTypeEvent with which the new leader takes over the old one's id and
// running boosts when it is initialised on a later run.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class ChangeUnitTypeSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<UnitParentComponent, ChangeUnitTypeEvent>> parentsFilter;
    Platform::EcsFilterField<Platform::Inc<LevelControllerComponent>> levelFilter;
    Platform::EcsFilterField<Platform::Inc<GameSetupComponent>> gameFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, parentsFilter, levelFilter, gameFilter); }
    void Run() override;

private:
    ChangedTypeEvent HandOver(Entity leader, int playerId);
    void Rebuild(Entity leader, const GameSetupComponent& game, int unitType);
};

}  // namespace Ecs
