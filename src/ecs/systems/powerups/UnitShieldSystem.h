// The shield boost: while a crowd's ShieldEvent runs, every unit of the crowd
// carries ShieldState, which makes attacks aimed at it miss, and shows its
// shield mark (the unit's child 1).
#pragma once

#include "ecs/EcsSystems.h"
#include "ecs/components/Records.h"
#include "scene/Engine.h"

namespace Ecs {

// The steps that the shield and double damage share: apply to every listed
// unit while the event is fresh (also after a renewal, which reaches units
// that joined without the marker), count down, and take it off at the end.
// Only the units still listed lose it: the dead have left the list.
template <class Event, class State>
void RunUnitMarkBoost(Platform::EcsWorld& world, Platform::Engine& engine, Platform::EcsFilter& crowds,
                      std::size_t markChild, const char* telemetryName) {
    Platform::Scene& scene = engine.scene;
    auto showMark = [&](Entity unit, bool shown) {
        const ObjectRef object = world.Get<UnitComponent>(unit).transform.object;
        if (scene.Exists(object) && markChild < scene.ChildCount(object))
            scene.SetActive(scene.Child(object, markChild), shown);
    };
    for (Entity leader : crowds) {
        Event& event = world.Get<Event>(leader);
        const std::vector<Entity>& units = world.Get<UnitParentComponent>(leader).entities;
        event.timer -= engine.time.deltaTime;
        if (!event.boosted) {
            for (Entity unit : units) {
                if (!world.IsAlive(unit)) continue;
                world.Get<State>(unit);
                showMark(unit, true);
            }
            event.boosted = true;
            engine.telemetry.Add("boosts");
            engine.telemetry.Add(telemetryName);
            continue;
        }
        if (!(event.timer < 0)) continue;
        for (Entity unit : units) {
            if (!world.IsAlive(unit) || !world.Has<State>(unit)) continue;
            showMark(unit, false);
            world.Del<State>(unit);
        }
        world.Del<Event>(leader);
    }
}

class UnitShieldSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<ShieldEvent, UnitParentComponent>> boostedFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, boostedFilter); }
    void Run() override;
};

}  // namespace Ecs
