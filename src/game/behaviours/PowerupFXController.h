// On a dropped pick-up: keeps it out of reach for a moment, so it is seen
// falling before a crowd standing on the spot takes it.
#pragma once

#include "game/components/RecordTypes.h"
#include "platform/scene/Behaviour.h"

namespace Ecs {

class PowerupFXController : public Platform::BehaviourOf<PowerupFXController> {
public:
    float spawnTime = 0.25f;       // seconds before the pick-up can be collected
    CapsuleColliderRef _collider;  // the pick-up's own capsule, authored off

    static const Platform::OperationTable<PowerupFXController>& Operations();

    void Start() override;
    // Switches the capsule on and removes this behaviour; the pick-up stays.
    void EnableCollider();
};
THRONG_REFLECT(PowerupFXController, spawnTime)

}  // namespace Ecs
