// Drives the rival crowds. Each follows a heading for a while, then decides
// anew: big crowds mostly hunt the nearest rival close by or else the player,
// small ones go for a neutral next to them or wander. None ever flees.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "platform/physics/LayerCasts.h"
#include "game/components/Records.h"
#include "game/systems/CrowdPlaces.h"
#include "game/systems/movement/RivalGrid.h"

namespace Ecs {

class NewEnemyControllerSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<EnemyTag, TransformComponent, UnitParentComponent>> enemyFilter;
    Platform::EcsFilterField<Platform::Inc<PlayerTag, TransformComponent>> playerFilter;
    // Not read: a rival only goes for neutrals right next to it, which the
    // physics sweep finds without walking every neutral of the level.
    Platform::EcsFilterField<Platform::Inc<NeutralTag, TransformComponent>> neutralFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, enemyFilter, playerFilter, neutralFilter); }
    void Run() override;

private:
    void Decide(UnitParentComponent& crowd, ObjectRef leader, Vec3 position);

    // Every rival's leader, in filter order, on the grid: read at the run's
    // first hunt and kept up as the rivals move. Kept between runs only so
    // that their storage is reused.
    CrowdPlaces rivalPlaces_;
    RivalGrid rivals_;
    bool rivalsPlaced_ = false;  // in this run
    // The neutrals' colliders, read at the run's first search for them; only
    // the rivals' leaders move while it runs, and each is announced.
    Platform::LayerCasts neutrals_;
};

}  // namespace Ecs
