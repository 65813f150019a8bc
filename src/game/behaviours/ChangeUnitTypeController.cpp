/*
 * Lets TriggerController read the unit type set on a pick-up.
 */
#include "game/behaviours/ChangeUnitTypeController.h"

namespace Ecs {

int ChangeUnitTypeController::ChangeUnitType() const { return unitType; }

}  // namespace Ecs
