/*
 * Runs the double-damage boost through RunUnitMarkBoost, the template that the shield boost also
 * uses.
 */
#include "game/systems/powerups/UnitDoubleDamageSystem.h"

#include "game/systems/powerups/BoostMarks.h"

namespace Ecs {

namespace {
// RunningBoosts lights the same child on recruits, so change both together.
constexpr std::size_t kDoubleDamageMark = 2;  // child of every unit
}

void UnitDoubleDamageSystem::Run() {
    RunUnitMarkBoost<DamageEvent, DoubleDamageState>(*_world, *_engine, boostedFilter.Get(), kDoubleDamageMark,
                                                     "boost.doubleDamage");
}

}  // namespace Ecs
