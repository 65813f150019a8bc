// Lays a crowd whose size changed out on its ring around the leader and tells
// the camera the player's new count; a crowd left without units is eliminated,
// which may win or lose the level.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class UnitColumnSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<UnitParentComponent, TransformComponent, UnitsChangedEvent>> changedFilter;
    Platform::EcsFilterField<Platform::Inc<UnitParentComponent>> unitParentFilter;
    Platform::EcsFilterField<Platform::Inc<GameSetupComponent>> gameFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, changedFilter, unitParentFilter, gameFilter); }
    void Run() override;

private:
    void LayOut(Entity crowd, ObjectRef leader, int units, bool isPlayer);
    void Eliminate(Entity crowd, bool isPlayer, int killerId);
};

}  // namespace Ecs
