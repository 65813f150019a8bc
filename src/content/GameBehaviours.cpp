/*
 * Fills a registry with the platform's controls and the game's behaviour classes, so that a class
 * name met in authored data can be turned into an object; the data loader refuses a name that the
 * registry cannot create.
 */
#include "content/GameBehaviours.h"

#include "game/art/GameArt.h"
#include "game/frame/ECSGameController.h"
#include "game/frame/Providers.h"
#include "game/behaviours/ChangeUnitTypeController.h"
#include "game/behaviours/FXController.h"
#include "game/behaviours/NeutralPowerupController.h"
#include "game/behaviours/PowerupFXController.h"
#include "game/behaviours/Rotator.h"
#include "game/behaviours/TriggerController.h"
#include "game/behaviours/UIController.h"
#include "game/behaviours/UnitAnim.h"
#include "game/behaviours/UnitController.h"
#include "game/behaviours/UnitParentController.h"
#include "menu/MenuController.h"
#include "menu/NeutralMenuController.h"
#include "menu/UnitMenuController.h"
#include "platform/ui/Controls.h"

namespace Ecs {

void RegisterGameBehaviours(Platform::BehaviourRegistry& registry) {
    // Every front end comes here before it loads data or draws: the art is ready for both.
    RegisterGameArt();
    Platform::RegisterControls(registry);
    registry.Add<ECSGameController>();

    // The names of several of these classes are also compared as text in the role tables of
    // GameData.cpp, so a class renamed here must be renamed there and in the authored data.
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

    // The menu's classes share the registry with those of play, because one load builds both the
    // menu scene and the game scene.
    registry.Add<MenuController>();
    registry.Add<UnitMenuController>();
    registry.Add<NeutralMenuController>();
}

}  // namespace Ecs
