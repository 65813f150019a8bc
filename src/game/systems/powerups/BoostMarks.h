// What the boost systems share: showing a boost's mark on a crowd's units and
// the run of the boosts that put a marker record on every unit.
#pragma once

#include "platform/ecs/EcsWorld.h"
#include "game/components/Records.h"
#include "game/frame/GameSounds.h"
#include "platform/scene/Engine.h"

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

// The player's crowd hears its boosts start and run out; the rivals' pass unheard.
inline void PlayBoostSound(Platform::EcsWorld& world, Platform::Engine& engine, Entity leader, TransformRef transform,
                           std::string_view sound) {
    if (!world.Has<PlayerTag>(leader) || !engine.scene.Exists(transform)) return;
    Sounds::PlayAt(engine, sound, engine.scene.WorldPosition(transform.object), true);
}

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
            PlayBoostSound(world, engine, leader, world.Get<UnitParentComponent>(leader).transform,
                           Sounds::kBoostStart);
            continue;
        }
        if (!(event.timer < 0)) continue;
        for (Entity unit : units) {
            if (!world.IsAlive(unit) || !world.Has<State>(unit)) continue;
            showMark(unit, false);
            world.Del<State>(unit);
        }
        PlayBoostSound(world, engine, leader, world.Get<UnitParentComponent>(leader).transform, Sounds::kBoostEnd);
        world.Del<Event>(leader);
    }
}

}  // namespace Ecs
