// Moves the camera parent after the player's crowd at a limited speed and
// raises it as the crowd grows, by a height per unit that depends on the
// crowd's unit type (archers see farthest, so they need the widest view).
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class CameraFollowSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<CameraParentComponent>> cameraParentFilter;
    Platform::EcsFilterField<Platform::Inc<PlayerTag, TransformComponent, UnitParentComponent>> playerFilter;
    Platform::EcsFilterField<Platform::Inc<CameraCountEvent>> cameraCountFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    Vec3 offset{0, 0, 0};  // the camera parent's target height above the player, as (0, h, 0)
    Vec3 camPos{0, 0, 0};  // the target position of the last step

    void Bind(Platform::EcsBinder& b) override {
        b(_world, _engine, cameraParentFilter, playerFilter, cameraCountFilter);
    }
    void Run() override;

private:
    void UpdateHeight();
};

}  // namespace Ecs
