// A soldier that wanders behind the menu: walks a straight line at a slow
// pace inside a small box, and picks a new direction every few seconds or
// when it reaches the box's edge.
#pragma once

#include "game/components/RecordTypes.h"
#include "platform/scene/Behaviour.h"

namespace Ecs {

class NeutralMenuController : public Platform::BehaviourOf<NeutralMenuController> {
public:
    float speed = 0.3f;
    float boundXmin = -1.6f, boundXmax = 1.5f;
    float boundZmin = -6.0f, boundZmax = -2.3f;
    Vec3 direction{0, 0, 0};
    TransformRef _transform;
    float timer = 0.1f;  // seconds to the next change of direction

    void Start() override { _transform = TransformRef{object()}; }
    void FixedUpdate() override;
};

}  // namespace Ecs
