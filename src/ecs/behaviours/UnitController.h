// The behaviour on every unit's object: the unit's link to its entity and crowd.
#pragma once

#include "ecs/components/RecordTypes.h"
#include "scene/Behaviour.h"

namespace Ecs {

class UnitController : public Platform::BehaviourOf<UnitController> {
public:
    int playerId = 0;       // the crowd's id
    Entity _entity;         // this unit's entity, set when the unit is linked
    Entity _parentEntity;   // the crowd's leader; set at once for recruits
};

}  // namespace Ecs
