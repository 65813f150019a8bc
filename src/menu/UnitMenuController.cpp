/*
 * Links one shop model to the menu: Start registers it in spawnedUnitControllers, a tap goes to
 * SelectUnit, and SelectUnit answers through Chosed.
 */
#include "menu/UnitMenuController.h"

#include "menu/MenuController.h"
#include "platform/scene/Engine.h"

namespace Ecs {

void UnitMenuController::Start() {
    Platform::Scene& scene = engine().scene;
    if (scene.ChildCount(object()) > 0) _child = scene.Child(object(), 0);
    if (scene.Exists(_child) && scene.Get(_child).particles()) {
        _particles = ParticleEffectRef{_child};
        scene.Get(_child).particles()->playing = false;
    }
    // The menu keeps one model per unit type to light up; the model offers itself.
    if (auto* menu = engine().Resolve<MenuController>(menuController))
        if (unitType >= 0 && unitType <= 2) menu->spawnedUnitControllers[unitType] = self();
}

void UnitMenuController::OnTap() {
    if (auto* menu = engine().Resolve<MenuController>(menuController)) menu->SelectUnit(unitType);
}

// SelectUnit switches the registered models off first, so tapping the picked one again restarts
// its effect from time 0. Without a particle child, _particles stays unset and nothing happens.
void UnitMenuController::Chosed(bool isOn) {
    Platform::Scene& scene = engine().scene;
    if (!scene.Exists(_particles)) return;
    auto& effect = *scene.Get(_particles.object).particles();
    if (isOn && !effect.playing) effect.time = 0;
    effect.playing = isOn;
}

}  // namespace Ecs
