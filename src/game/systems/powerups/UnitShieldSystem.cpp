/*
 * Runs the shield boost by handing its event and state types to RunUnitMarkBoost.
 */
#include "game/systems/powerups/UnitShieldSystem.h"

#include "game/systems/powerups/BoostMarks.h"

namespace Ecs {

namespace {
// Must match the shield's index in RunningBoosts::ShowOn.
constexpr std::size_t kShieldMark = 1;  // child of every unit
}

void UnitShieldSystem::Run() {
    RunUnitMarkBoost<ShieldEvent, ShieldState>(*_world, *_engine, boostedFilter.Get(), kShieldMark, "boost.shield");
}

}  // namespace Ecs
