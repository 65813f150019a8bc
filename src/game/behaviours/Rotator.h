// Turns its object steadily about the object's own forward axis.
#pragma once

#include "platform/scene/Behaviour.h"

namespace Ecs {

class Rotator : public Platform::BehaviourOf<Rotator> {
public:
    float speed = 30.0f;  // degrees per second

    void Update() override;
};
THRONG_REFLECT(Rotator, speed)

}  // namespace Ecs
