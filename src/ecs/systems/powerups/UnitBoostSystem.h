// The speed boost: a crowd with a speed BoostedEvent moves at boostedSpeed,
// with every unit's speed mark shown, until the event's time runs out.
#pragma once

#include "ecs/EcsSystems.h"
#include "ecs/components/Records.h"
#include "scene/Scene.h"

namespace Ecs {

// The speed mark is child 0 of every unit (the leader's children from 1 on);
// the sword dash shows it too.
inline void ShowSpeedMarks(Platform::Scene& scene, TransformRef leader, bool shown) {
    if (!scene.Exists(leader)) return;
    const ObjectRef object = leader.object;
    for (std::size_t i = 1; i < scene.ChildCount(object); ++i) {
        const ObjectRef unit = scene.Child(object, i);
        if (scene.ChildCount(unit) > 0) scene.SetActive(scene.Child(unit, 0), shown);
    }
}

class UnitBoostSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<BoostedEvent, UnitParentComponent, TransformComponent>> boostedFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, boostedFilter); }
    void Run() override;
};

}  // namespace Ecs
