// A crowd, on its leader. The units are the leader's children from index 1 on.
#pragma once

#include "game/components/RecordTypes.h"

namespace Ecs {

struct UnitParentComponent {
    Vec3 firstPos{0, 0, 0};         // grid origin for unit types beyond 2
    std::vector<Vec3> posInColumn;  // grid spacing for unit types beyond 2
    TransformRef transform;         // the leader's transform
    ObjectRef planeRadius;          // unused
    float speed = 0;                // world units per second
    float boostedSpeed = 0;         // while a speed boost runs
    float swordBoostedSpeed = 0;    // during a sword dash
    bool scaleSide = false;         // which way the units face
    int unitsCount = 0;             // child count - 1
    int unitType = 0;
    int playerId = 0;
    std::string playerName;
    float time = 0;             // rivals: seconds until the next decision
    float boostTimer = 0;       // seconds left of a dash's fast speed
    float savedStartSpeed = 0;  // base speed, restored when a boost ends
    bool isBoosted = false;
    float bounds = 0;         // arena size
    Vec3 direction{0, 0, 0};  // heading, not normalised
    Color playerColor;
    std::vector<Entity> entities;  // the crowd's units
    std::vector<TransformRef> entitiesInFight;
};

THRONG_REFLECT(UnitParentComponent, firstPos, posInColumn, transform, planeRadius, speed, boostedSpeed,
               swordBoostedSpeed, scaleSide, unitsCount, unitType, playerId, playerName, time, boostTimer,
               savedStartSpeed, isBoosted, bounds, direction, playerColor, entities, entitiesInFight)

}  // namespace Ecs
