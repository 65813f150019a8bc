// A fixture for the end-of-level and HUD systems: a game setup with HUD, win
// and lose screens, a kill counter, a level object, crowds with labels and
// leaderboard rows, a camera, and the three HUD systems run by hand.
#pragma once

#include <memory>
#include <vector>

#include "platform/ecs/EcsSystems.h"
#include "platform/ecs/EcsWorld.h"
#include "game/components/Records.h"
#include "platform/scene/Engine.h"

namespace HudTest {

using Platform::Entity;
using Platform::ObjectRef;
using Platform::Vec3;

struct Crowd {
    Entity entity;
    ObjectRef leader, label, row;
};

class HudWorld {
public:
    HudWorld();
    HudWorld(const HudWorld&) = delete;
    HudWorld& operator=(const HudWorld&) = delete;

    Crowd AddCrowd(const std::string& name, int units, Vec3 at = Vec3(0), bool player = false);
    void SetUnits(const Crowd& crowd, int units);
    void RaiseWin() { world.Get<Ecs::WinEvent>(world.NewEntity()); }
    void RaiseLose() { world.Get<Ecs::LoseEvent>(world.NewEntity()); }
    void RaiseKill() { world.Get<Ecs::PlayerKillEvent>(world.NewEntity()); }
    void SetKills(int count) { world.Get<Ecs::PlayerKillsComponent>(killCounter).count = count; }

    // Runs the systems once (initialising them first).
    void Run(float dt = 1.0f / 60);

    std::string Text(ObjectRef ref) { return engine.scene.Get(engine.scene.FirstInSubtree(ref, &Platform::SceneObject::text)).text->text; }
    bool Shown(ObjectRef ref) { return engine.scene.ActiveSelf(ref); }
    bool Exists(ObjectRef ref) { return engine.scene.Exists(ref); }

    Platform::MemorySettingsStore settings;
    Platform::RecordingHaptics haptics;
    Platform::RecordingAnalytics analytics;
    Platform::Engine engine;
    Platform::EcsWorld world;
    std::unique_ptr<Platform::EcsSystems> systems;

    ObjectRef hud, win, lose, winKilled, winCoins, loseKilled, loseCoins, killLabel, labels, board, camera, levelObject;
    Entity setup, killCounter, level;
};

}  // namespace HudTest
