// One level's configuration, authored on the level object the menu carries into the game.
#pragma once

#include "game/components/RecordTypes.h"

namespace Ecs {

struct LevelControllerComponent {
    int levelId = 0;                  // unused
    bool isSpawnPlatforms = false;    // unused
    std::vector<int> platformsCount;  // copies of each platform template (first six levels)
    int playerStartUnitType = 0;
    int playerUnitsCount = 0;
    float bounds = 0;            // half-width of the square holding rivals and neutrals
    float closeToPlayerCof = 0;  // factor of the central square where neutrals start
    Vec3 playerStartPos{0, 0, 0};
    bool randomEnemyCount = false;  // rivals by random count rather than enemyCount
    std::vector<int> enemyCount;    // rival crowds per unit type (fixed mode)
    int enemyCountMin = 0;
    int enemyCountMax = 0;  // exclusive
    int enemyUnitsMin = 0;
    int enemyUnitsMax = 0;  // exclusive
    int neutralsCount = 0;
    int neutralsPowerupCount = 0;  // power-up carriers the level creates
    float powerupSpawnMin = 0;     // seconds
    float powerupSpawnMax = 0;     // seconds
    ObjectRef levelObject;         // destroyed when the level ends
};

THRONG_REFLECT(LevelControllerComponent, levelId, isSpawnPlatforms, platformsCount, playerStartUnitType,
               playerUnitsCount, bounds, closeToPlayerCof, playerStartPos, randomEnemyCount, enemyCount, enemyCountMin,
               enemyCountMax, enemyUnitsMin, enemyUnitsMax, neutralsCount, neutralsPowerupCount, powerupSpawnMin,
               powerupSpawnMax, levelObject)

}  // namespace Ecs
