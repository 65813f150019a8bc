// The behaviour on every crowd leader's object.
#pragma once

#include <string>

#include "ecs/components/RecordTypes.h"
#include "scene/Behaviour.h"

namespace Ecs {

class UnitParentController : public Platform::BehaviourOf<UnitParentController> {
public:
    SphereColliderRef _trigger;    // the crowd's contact volume; its object carries TriggerController
    CapsuleColliderRef _collider;  // the crowd's body
    TemplateRef spawnEffect;       // shown where the crowd appears
    Vec3 fxOffset{0, 0.15f, 0};

    Entity _entity;          // the leader's entity, set when the crowd is initialised
    std::string playerName;  // the crowd's display name

    static const Platform::OperationTable<UnitParentController>& Operations();

    // Wires the trigger to this crowd, switches the colliders on 0.2 s later
    // and shows the spawn effect.
    void Start() override;
    void EnableCollider();
};
THRONG_REFLECT(UnitParentController, _trigger, _collider, spawnEffect, fxOffset)

}  // namespace Ecs
