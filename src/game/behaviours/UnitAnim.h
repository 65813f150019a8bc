// The behaviour on a unit's animated model. The attack animation may call
// AttackFX by name from one of its events; the attack's effects are made by the
// combat systems instead, so the call changes nothing.
#pragma once

#include "platform/scene/Behaviour.h"

namespace Ecs {

class UnitAnim : public Platform::BehaviourOf<UnitAnim> {
public:
    static const Platform::OperationTable<UnitAnim>& Operations();

    void AttackFX();
};

}  // namespace Ecs
