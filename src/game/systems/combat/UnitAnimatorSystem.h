// Runs every unit's attack-and-hop timer: when it runs out, a unit with a
// target in reach starts an attack and re-arms with its cooldown, and a unit
// without one hops and re-arms with its hop period.
#pragma once

#include <string>

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class UnitAnimatorSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<UnitComponent>> unitFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, unitFilter); }
    void Run() override;

private:
    void Play(AnimatorRef animator, const std::string& state);
};

}  // namespace Ecs
