// Turns the camera, wherever its parent has carried it, towards the player's leader.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class CameraLookAtSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<CameraComponent>> cameraFilter;
    Platform::EcsFilterField<Platform::Inc<PlayerTag, TransformComponent>> playerFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, cameraFilter, playerFilter); }
    void Run() override;
};

}  // namespace Ecs
