// One soldier of a crowd.
#pragma once

#include "game/components/RecordTypes.h"

namespace Ecs {

struct UnitComponent {
    Entity parentEntity;          // the crowd's leader
    BehaviourRef unitController;  // the unit's UnitController
    ObjectRef sceneObject;
    TemplateRef shotObject;      // shot made when an attack hits
    TemplateRef missShotObject;  // shot made when an attack misses
    TransformRef transform;
    AnimatorRef animator;
    Vec3 prevPos{0, 0, 0};  // unused
    int unitType = 0;
    float time = 0;  // seconds until the next hop or attack
    int playerId = 0;
    float timer = 0;           // hop period, seconds
    float attackCooldown = 0;  // base seconds between attacks
};

THRONG_REFLECT(UnitComponent, parentEntity, unitController, sceneObject, shotObject, missShotObject, transform,
               animator, prevPos, unitType, time, playerId, timer, attackCooldown)

}  // namespace Ecs
