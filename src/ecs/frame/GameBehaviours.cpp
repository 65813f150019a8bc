/*
 * Fills the caller's registry with the game's behaviour types, one Add for each class, after
 * RegisterControls has put in its own. No objects are created here and nothing is returned; the
 * registry is the only thing changed.
 */
#include "GameBehaviours.h"

#include "ECSGameController.h"
#include "Providers.h"
#include "ecs/behaviours/ChangeUnitTypeController.h"
#include "ecs/behaviours/FXController.h"
#include "ecs/behaviours/NeutralPowerupController.h"
#include "ecs/behaviours/PowerupFXController.h"
#include "ecs/behaviours/Rotator.h"
#include "ecs/behaviours/TriggerController.h"
#include "ecs/behaviours/UIController.h"
#include "ecs/behaviours/UnitAnim.h"
#include "ecs/behaviours/UnitController.h"
#include "ecs/behaviours/UnitParentController.h"
#include "menu/MenuController.h"
#include "menu/NeutralMenuController.h"
#include "menu/UnitMenuController.h"
#include "ui/Controls.h"

namespace Ecs {

void RegisterGameBehaviours(Platform::BehaviourRegistry& registry) {
    Platform::RegisterControls(registry);
    // This one owns the entity world and its systems: its Start builds both and its Update runs
    // them.
    registry.Add<ECSGameController>();

    registry.Add<GameSetupProvider>();
    registry.Add<LevelProvider>();
    registry.Add<UnitParentProvider>();
    registry.Add<ColliderProvider>();
    registry.Add<PlayerTagProvider>();
    registry.Add<EnemyTagProvider>();
    registry.Add<UnitProvider>();
    registry.Add<DamageProvider>();
    registry.Add<HealthProvider>();
    registry.Add<NeutralTagProvider>();
    registry.Add<TransformProvider>();
    registry.Add<ProjectileProvider>();
    registry.Add<FXProvider>();
    registry.Add<CameraProvider>();
    registry.Add<CameraParentProvider>();
    registry.Add<NewObjectEventProvider>();
    registry.Add<UnitsChangedProvider>();

    // UnitParentController looks up TriggerController by type on its trigger object when it
    // starts, so the two are used as a pair.
    registry.Add<UnitParentController>();
    registry.Add<TriggerController>();
    registry.Add<UnitController>();
    registry.Add<UnitAnim>();
    registry.Add<ChangeUnitTypeController>();
    registry.Add<NeutralPowerupController>();
    registry.Add<PowerupFXController>();
    registry.Add<FXController>();
    registry.Add<Rotator>();
    registry.Add<UIController>();

    // The menu's behaviours share the registry with those of the match, so one call covers both.
    registry.Add<MenuController>();
    registry.Add<UnitMenuController>();
    registry.Add<NeutralMenuController>();
}

}  // namespace Ecs
