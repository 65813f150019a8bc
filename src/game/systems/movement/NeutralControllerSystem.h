// Keeps the neutrals wandering: each walks straight for 3 to 6 seconds, then
// turns to a new random heading, inside a square around the world origin. Also
// removes the entities of neutrals whose objects are gone (recruited or killed).
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class NeutralControllerSystem final : public Platform::IEcsSystem,
                                      public Platform::IEcsInitSystem,
                                      public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<NeutralTag, TransformComponent>> neutralFilter;
    Platform::EcsFilterField<Platform::Inc<LevelControllerComponent>> levelFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    float bounds = 0;  // half side of the square neutrals stay in, world units

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, neutralFilter, levelFilter); }
    void Init() override;
    void Run() override;
};

}  // namespace Ecs
