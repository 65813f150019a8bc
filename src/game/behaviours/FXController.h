// On an effect that needs no entity: the engine removes it after its lifetime.
#pragma once

#include "platform/scene/Behaviour.h"

namespace Ecs {

class FXController : public Platform::BehaviourOf<FXController> {
public:
    float lifeTime = 1.8f;  // seconds from the effect's start to its removal

    void Start() override;
};
THRONG_REFLECT(FXController, lifeTime)

}  // namespace Ecs
