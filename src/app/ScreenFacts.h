// What a test or a developer's console reads off the screen: where a player
// would touch to reach each control and each shop model, and where the
// neutrals still waiting to be recruited stand. Read only.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/Engine.h"

namespace App {

// {"controls": [{name, operation, x, y, w, h, isOn?, text?}...], "shopModels":
// [{unitType, x, y}...], "menu": {selectedUnit, currentLvl} or null}, in the
// engine's screen pixels (y up), controls in drawing order.
nlohmann::ordered_json TapTargets(Platform::Engine& engine);

// [[x, z]...] of every neutral still waiting to be recruited; empty outside a level.
nlohmann::ordered_json NeutralPositions(Platform::Engine& engine);

}  // namespace App
