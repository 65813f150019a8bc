// On a change-type pick-up: the unit type a crowd that touches it turns into.
#pragma once

#include "platform/scene/Behaviour.h"

namespace Ecs {

class ChangeUnitTypeController : public Platform::BehaviourOf<ChangeUnitTypeController> {
public:
    int unitType = 0;  // 0 sword, 1 archer, 2 wizard

    int ChangeUnitType() const;
};
THRONG_REFLECT(ChangeUnitTypeController, unitType)

}  // namespace Ecs
