// The boosts a crowd has running, as a new unit of that crowd must show them:
// the same gameplay state as its comrades and the matching mark lit.
#pragma once

#include "platform/ecs/EcsWorld.h"
#include "game/components/Records.h"
#include "platform/scene/Scene.h"

namespace Ecs {

struct RunningBoosts {
    bool speed = false;
    bool shield = false;
    bool doubleDamage = false;

    // Marks are the unit's children 0 (speed), 1 (shield) and 2 (double damage).
    void ShowOn(Platform::EcsWorld& world, Platform::Scene& scene, Entity unit, ObjectRef unitObject) const {
        if (shield) world.Get<ShieldState>(unit);
        if (doubleDamage) world.Get<DoubleDamageState>(unit);
        if (!scene.Exists(unitObject)) return;
        const bool marks[] = {speed, shield, doubleDamage};
        for (std::size_t i = 0; i < 3; ++i)
            if (marks[i] && i < scene.ChildCount(unitObject)) scene.SetActive(scene.Child(unitObject, i), true);
    }
};

}  // namespace Ecs
