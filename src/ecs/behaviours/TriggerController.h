// On the object of a crowd's trigger sphere: routes the sphere's contacts to
// the crowd's UnitParentController.
#pragma once

#include "scene/Behaviour.h"

namespace Ecs {

class TriggerController : public Platform::BehaviourOf<TriggerController> {
public:
    Platform::BehaviourRef parent;  // the crowd's UnitParentController, wired when the crowd starts
};

}  // namespace Ecs
