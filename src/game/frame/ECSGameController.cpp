#include "game/frame/ECSGameController.h"

#include "platform/BuiltForSize.h"
#include "platform/conversion/Conversion.h"
#include "game/systems/combat/CheckClosePlayersSystem.h"
#include "game/systems/combat/DealDamageSystem.h"
#include "game/systems/combat/DeathSystem.h"
#include "game/systems/combat/ImpactProjectileSystem.h"
#include "game/systems/combat/NewUnitAttackSystem.h"
#include "game/systems/combat/PlayerKillCountSystem.h"
#include "game/systems/combat/ProjectileMoveSystem.h"
#include "game/systems/combat/ShotProjectileSystem.h"
#include "game/systems/combat/SwordAdditionalDamageSystem.h"
#include "game/systems/combat/UnitAnimatorSystem.h"
#include "game/systems/hud/FXSystem.h"
#include "game/systems/hud/UISystem.h"
#include "game/systems/hud/WinLoseSystem.h"
#include "game/systems/movement/CameraFollowSystem.h"
#include "game/systems/movement/CameraLookAtSystem.h"
#include "game/systems/movement/NeutralControllerSystem.h"
#include "game/systems/movement/NewEnemyControllerSystem.h"
#include "game/systems/movement/PlayerControllerSystem.h"
#include "game/systems/movement/UnitAddSystem.h"
#include "game/systems/movement/UnitColumnSystem.h"
#include "game/systems/movement/UnitParentColliderSystem.h"
#include "game/systems/powerups/ChangeUnitTypeSystem.h"
#include "game/systems/powerups/NeutralPowerupSpawnSystem.h"
#include "game/systems/powerups/PowerupMobDeathSystem.h"
#include "game/systems/powerups/SwordBoostSystem.h"
#include "game/systems/powerups/UnitBoostSystem.h"
#include "game/systems/powerups/UnitDoubleDamageSystem.h"
#include "game/systems/powerups/UnitShieldSystem.h"
#include "game/systems/setup/InitDelaySystem.h"
#include "game/systems/setup/LevelInitSystem.h"
#include "game/systems/setup/ProjectileInitSystem.h"
#include "game/systems/setup/UnitInitSystem.h"
#include "game/systems/setup/UnitParentInitSystem.h"
#include "platform/scene/Engine.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace Ecs {

const Platform::OperationTable<ECSGameController>& ECSGameController::Operations() {
    static const Platform::OperationTable<ECSGameController> table{{
        {"DestroySystems", &ECSGameController::DestroySystems},
        {"Restart", &ECSGameController::Restart},
    }};
    return table;
}

void ECSGameController::Start() {
    world = std::make_unique<Platform::EcsWorld>();
    systems = std::make_unique<Platform::EcsSystems>(*world, &engine());
    Platform::AttachConversion(*systems);
    AddSystems();
    AddOneFrames();
    // The level is fully placed when this returns: level set-up runs inside Init.
    systems->Init();
}

// The game's systems in the order they run. The order is the only coupling in
// time between them: a consequence takes effect in the run, or the next run,
// that this order gives it. Each system joins at its place as it is built.
void ECSGameController::AddSystems() {
    systems->Add<LevelInitSystem>();              // init only: the level stands before the first run
    systems->Add<UnitInitSystem>();               // units know their entity before their crowd reads it
    systems->Add<UnitParentInitSystem>();         // crowds complete before any game logic sees them
    systems->Add<ProjectileInitSystem>();         // shots carry their crowd's id before combat looks at them
    systems->Add<InitDelaySystem>();              // first layout request, once every crowd is linked
    systems->Add<NeutralPowerupSpawnSystem>();    // a new carrier becomes an entity at the start of a later run
    systems->Add<UnitDoubleDamageSystem>();       // markers on the units before this run's attacks read them
    systems->Add<UnitShieldSystem>();             // likewise: a fresh shield protects from this run's attacks
    systems->Add<UnitBoostSystem>();              // speed set before the crowds move in this run
    systems->Add<SwordBoostSystem>();             // dash speed set before the crowds move in this run
    systems->Add<CheckClosePlayersSystem>();      // once units and shots know their crowd; targets before any attack
    systems->Add<SwordAdditionalDamageSystem>();  // its damage is applied with the attacks' in this run
    systems->Add<UnitAnimatorSystem>();           // turns this frame's targets into attacks
    systems->Add<NewUnitAttackSystem>();          // resolves the attacks at once, before damage is applied
    systems->Add<DealDamageSystem>();             // every hit of this run, sweep included, before anyone moves
    systems->Add<PlayerControllerSystem>();       // the player moves after combat, before the rivals look for it
    systems->Add<NewEnemyControllerSystem>();     // rivals decide on where the crowds stand this frame
    systems->Add<NeutralControllerSystem>();      // init reads the level; drops the entities of recruited neutrals
    systems->Add<CameraFollowSystem>();           // after every crowd has moved, so the camera sees where they stand
    systems->Add<CameraLookAtSystem>();           // aims from where the camera parent has just arrived
    systems->Add<UnitAddSystem>();                // recruits join before the layout, so they stand in place at once
    systems->Add<UnitParentColliderSystem>();     // resizes on UnitsChangedEvent before the layout consumes it
    systems->Add<UnitColumnSystem>();             // lays out before deaths, which wait for the next run's layout
    systems->Add<DeathSystem>();                  // after the layout: the next run recounts the crowds the dead left
    systems->Add<PlayerKillCountSystem>();        // counts this run's kills before the HUD shows them
    systems->Add<PowerupMobDeathSystem>();        // carriers killed in this run drop their pick-ups at once
    systems->Add<ShotProjectileSystem>();         // the shots of this run's attacks, after their shooters moved
    systems->Add<ImpactProjectileSystem>();       // ends the projectiles that reached a target before they move again
    systems->Add<ProjectileMoveSystem>();         // flies what is left
    systems->Add<UISystem>();                     // shows this run's counts and kills, then drops the kill events
    systems->Add<FXSystem>();                     // effects made in this run start counting on the next
    systems->Add<WinLoseSystem>();                // this run's win and loss, raised by the layout, end the level
    systems->Add<ChangeUnitTypeSystem>();         // last: the rebuilt crowd's objects become entities on a later run
}

// Nothing is removed automatically at the end of a frame: every event is
// deleted by the system that consumes it.
void ECSGameController::AddOneFrames() {}

void ECSGameController::Update() {
    if (isSystemsDestroyed || !systems) return;
    systems->Run();
}

void ECSGameController::DestroySystems() {
    systems.reset();
    world.reset();
    isSystemsDestroyed = true;
}

void ECSGameController::OnDestroy() {
    if (isSystemsDestroyed) return;
    systems.reset();
    world.reset();
}

void ECSGameController::Restart() {
    // Plays whatever the vibration setting says: leaving a level always answers the tap.
    engine().haptics().Play(Platform::HapticPattern::Selection);
    engine().LoadScene(0);
}

}  // namespace Ecs

THRONG_BUILT_FOR_SIZE_END
