// The behaviour on every unit's object: the unit's link to its entity and crowd,
// its delayed death, and the clean-up of its crowd's list when the object goes.
#pragma once

#include "game/components/RecordTypes.h"
#include "platform/scene/Behaviour.h"

namespace Ecs {

class UnitController : public Platform::BehaviourOf<UnitController> {
public:
    int playerId = 0;      // the crowd's id
    Entity _entity;        // this unit's entity, set when the unit is linked
    Entity _parentEntity;  // the crowd's leader; set at once for recruits

    static const Platform::OperationTable<UnitController>& Operations();

    // The death plays after distance / 9 + 0.1 seconds; distance is the
    // killing blow's, in world units.
    void Die(float distance);
    // Plays "Death" and removes the unit's object 1.5 seconds later.
    void DeathDelay();
    // However the object goes, the crowd no longer lists the unit.
    void OnDestroy() override;
};

}  // namespace Ecs
