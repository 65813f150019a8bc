// Steers the player's crowd with a drag: the vector from where the finger went
// down to where it is now becomes the crowd's heading, which it keeps after
// release and reverses at the arena's edge.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class PlayerControllerSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    // A won level puts PlayerCantMoveEvent on the leader: the crowd then stands for good.
    Platform::EcsFilterField<Platform::Inc<PlayerTag, TransformComponent, UnitParentComponent>,
                             Platform::Exc<PlayerCantMoveEvent>>
        playerFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    Vec3 startTouchPos{0, 0, 0};  // anchor of the current drag: pointer (x, 0, y), pixels

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, playerFilter); }
    void Run() override;
};

}  // namespace Ecs
