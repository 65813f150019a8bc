// Owns the game's simulation: the entity world and the system pipeline, run
// once per rendered frame from this behaviour's update.
#pragma once

#include <memory>

#include "platform/ecs/EcsSystems.h"
#include "platform/ecs/EcsWorld.h"
#include "platform/scene/Behaviour.h"

namespace Ecs {

class ECSGameController : public Platform::BehaviourOf<ECSGameController> {
public:
    std::unique_ptr<Platform::EcsWorld> world;      // none after tear-down
    std::unique_ptr<Platform::EcsSystems> systems;  // none after tear-down
    bool isSystemsDestroyed = false;

    ECSGameController() = default;
    // A copy made from a template starts with no simulation of its own.
    ECSGameController(const ECSGameController& other)
        : BehaviourOf(other), isSystemsDestroyed(other.isSystemsDestroyed) {}

    static const Platform::OperationTable<ECSGameController>& Operations();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Offered to the result screens' controls.
    void DestroySystems();
    void Restart();

private:
    void AddSystems();
    void AddOneFrames();
};

}  // namespace Ecs
