/*
 * Registers AttackFX by name, so an animation event that calls it finds a method.
 */
#include "game/behaviours/UnitAnim.h"

namespace Ecs {

const Platform::OperationTable<UnitAnim>& UnitAnim::Operations() {
    static const Platform::OperationTable<UnitAnim> table{{
        {"AttackFX", &UnitAnim::AttackFX},
    }};
    return table;
}

void UnitAnim::AttackFX() {}

}  // namespace Ecs
