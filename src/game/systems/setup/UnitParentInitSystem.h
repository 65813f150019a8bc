// Turns every crowd leader that has just become an entity into a working crowd:
// id, name, colour, unit list, label and leaderboard row, area circle; a leader
// that replaces a crowd after a unit-type change takes over that crowd's id and
// running boosts.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class UnitParentInitSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<UnitParentComponent, TransformComponent, NewObjectEvent>> unitParentFilter;
    Platform::EcsFilterField<Platform::Inc<ChangedTypeEvent>> changedFilter;
    Platform::EcsFilterField<Platform::Inc<GameSetupComponent>> gameFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    // No hand-over can be pending at the level start, so the first run ignores them.
    bool isStarted = false;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, unitParentFilter, changedFilter, gameFilter); }
    void Run() override;

private:
    void InitCrowd(Entity leader, GameSetupComponent& game, const ChangedTypeEvent* handOver);
    void AddLabelAndBoardRow(Entity leader, const GameSetupComponent& game, const UnitParentComponent& crowd);
    void ShowAreaCircle(Entity leader, const GameSetupComponent& game, ObjectRef leaderObject);
    void ShowBanner(const GameSetupComponent& game, int playerId, ObjectRef leaderObject);
};

}  // namespace Ecs
