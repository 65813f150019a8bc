// A fixture for the end-of-level and HUD systems: a game setup with HUD, win
// and lose screens, a kill counter, a level object, crowds with labels and
// leaderboard rows, a camera, and the three HUD systems, on the shared test world.
#pragma once

#include <string>

#include "game/components/Records.h"
#include "support/TestWorld.h"

namespace HudTest {

using Platform::Entity;
using Platform::ObjectRef;
using Platform::Vec3;

struct Crowd {
    Entity entity;
    ObjectRef leader, label, row;
};

class HudWorld : public TestSupport::TestWorld {
public:
    HudWorld();

    Crowd AddCrowd(const std::string& name, int units, Vec3 at = Vec3(0), bool player = false);
    void SetUnits(const Crowd& crowd, int units);
    void RaiseWin() { Raise<Ecs::WinEvent>(); }
    void RaiseLose() { Raise<Ecs::LoseEvent>(); }
    void RaiseKill() { Raise<Ecs::PlayerKillEvent>(); }
    void SetKills(int count) { world.Get<Ecs::PlayerKillsComponent>(killCounter).count = count; }

    std::string Text(ObjectRef ref) {
        return engine.scene.Get(engine.scene.FirstInSubtree<Platform::TextLabel>(ref)).text()->text;
    }
    bool Shown(ObjectRef ref) { return engine.scene.ActiveSelf(ref); }
    bool Exists(ObjectRef ref) { return engine.scene.Exists(ref); }

    ObjectRef hud, win, lose, winKilled, winCoins, loseKilled, loseCoins, killLabel, labels, board, camera, levelObject;
    Entity setup, killCounter, level;
};

}  // namespace HudTest
