// On a power-up carrier's object: its death, once its pick-up has dropped.
#pragma once

#include "game/components/RecordTypes.h"
#include "platform/scene/Behaviour.h"

namespace Ecs {

class NeutralPowerupController : public Platform::BehaviourOf<NeutralPowerupController> {
public:
    AnimatorRef animator;  // the carrier's model, which knows a "Death" state

    // Plays "Death" and removes the object half a second later, when the animation has shown.
    void Die();
};
THRONG_REFLECT(NeutralPowerupController, animator)

}  // namespace Ecs
