#include "ECSGameController.h"

#include "conversion/Conversion.h"
#include "ecs/systems/setup/InitDelaySystem.h"
#include "ecs/systems/setup/LevelInitSystem.h"
#include "ecs/systems/setup/ProjectileInitSystem.h"
#include "ecs/systems/setup/UnitInitSystem.h"
#include "ecs/systems/setup/UnitParentInitSystem.h"
#include "scene/Engine.h"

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
    systems->Add<LevelInitSystem>();       // init only: the level stands before the first run
    systems->Add<UnitInitSystem>();        // units know their entity before their crowd reads it
    systems->Add<UnitParentInitSystem>();  // crowds complete before any game logic sees them
    systems->Add<ProjectileInitSystem>();  // shots carry their crowd's id before combat looks at them
    systems->Add<InitDelaySystem>();       // first layout request, once every crowd is linked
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
