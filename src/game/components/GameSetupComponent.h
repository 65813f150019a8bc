// The game scene's configuration. Fields marked "level start" are overwritten
// from the level and the settings when the level begins; the rest are authored.
#pragma once

#include "game/components/RecordTypes.h"

namespace Ecs {

// The object under a crowd leader's child 0 that shows the crowd's banner
// (`banners`[player id]) over it.
inline constexpr const char* kBannerObjectName = "Banner";

struct GameSetupComponent {
    std::vector<TemplateRef> powerupParents;    // power-up carrier templates
    std::vector<TemplateRef> powerupObjects;    // pick-up templates a dead carrier drops
    std::vector<ObjectRef> environmentVariant;  // 0: first six levels, 1: later levels; authored inactive
    std::vector<TemplateRef> platformObjects;
    std::vector<Vec3> platformSpawnPoints;  // level start: the newbie points in the first six levels
    std::vector<Vec3> platformSpawnNewbiePoints;
    TemplateRef powerupParentDeathFX;      // unused
    std::vector<TemplateRef> parents;      // 0-2 rival leader per unit type, 3 player's leader, 4 neutrals' parent
    std::vector<TemplateRef> units;        // 0-2 unit per unit type, 3 the neutral
    std::vector<std::string> playerNames;  // names of crowds with ids 1 and up
    TemplateRef plusOneFXTemplate;
    TemplateRef killPlayerFXTemplate;
    TemplateRef playerNameTextTemplate;
    std::vector<Color32> colors;       // crowd colours by player id
    std::vector<std::string> banners;  // banner shape over each crowd by player id; empty: as authored
    TransformRef UIParent;             // parent of the floating name labels
    TransformRef boardParent;          // parent of the leaderboard rows
    ObjectRef gamePlayUI;
    TextLabelRef killStatText;
    TextLabelRef levelText;
    std::vector<TemplateRef> boardObjects;  // 0: the leaderboard row template
    ObjectRef winUI;
    ObjectRef loseUI;
    std::vector<ObjectRef> killedText;
    std::vector<ObjectRef> coinsText;
    int playerId = 0;               // id the next initialised crowd receives
    float bounds = 0;               // level start: arena size
    float powerupMaxCount = 0;      // level start: carriers still to be created
    float powerupRandomTimer = 0;   // seconds until the next carrier
    int vibration = 0;              // level start: copy of the setting
    int aoeCircles = 0;             // level start: draw rivals' area circles when not 0
    int aoeCirclesPlayer = 0;       // level start: draw the player's area circle when not 0
    bool isNewbie = false;          // level start: one of the first six levels
    float powerupSpawnRateMin = 0;  // level start: seconds
    float powerupSpawnRateMax = 0;  // level start: seconds
};

THRONG_REFLECT(GameSetupComponent, powerupParents, powerupObjects, environmentVariant, platformObjects,
               platformSpawnPoints, platformSpawnNewbiePoints, powerupParentDeathFX, parents, units, playerNames,
               plusOneFXTemplate, killPlayerFXTemplate, playerNameTextTemplate, colors, banners, UIParent, boardParent,
               gamePlayUI, killStatText, levelText, boardObjects, winUI, loseUI, killedText, coinsText, playerId,
               bounds, powerupMaxCount, powerupRandomTimer, vibration, aoeCircles, aoeCirclesPlayer, isNewbie,
               powerupSpawnRateMin, powerupSpawnRateMax)

}  // namespace Ecs
