// A late level of the bundled data scaled to about N units: rival crowds of 25
// units of every type, a tenth as many neutrals, and an arena whose area grows
// with the units so the density stays that of a late level. Loaded into the
// engine with the level template ready to start.
#pragma once

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "content/GameData.h"
#include "game/frame/ECSGameController.h"
#include "game/frame/Providers.h"
#include "platform/scene/Engine.h"
#include "support/BundledGame.h"

namespace Bench {

inline constexpr int kUnitsPerCrowd = 25;

struct ScaledLevel {
    Platform::TemplateRef level;
    int units = 0;  // placed at the start, the player's included
};

// areaPerUnit: square world units of arena per placed unit.
inline ScaledLevel LoadScaledLevel(Platform::Engine& engine, int wanted, float areaPerUnit) {
    const Content::GameData data = TestSupport::LoadBundledGame(engine);

    ScaledLevel out{data.levelsRandom.back(), 0};
    auto& values = engine.GetBehaviour<Ecs::LevelProvider>(out.level.object)->value;
    const int perType = std::max(1, (wanted / kUnitsPerCrowd + 2) / 3);
    values.randomEnemyCount = false;
    values.enemyCount = {perType, perType, perType};
    values.enemyUnitsMin = values.enemyUnitsMax = kUnitsPerCrowd;
    const int placed = 3 * perType * kUnitsPerCrowd;
    values.bounds = 0.5f * std::sqrt(areaPerUnit * static_cast<float>(placed)) + 0.5f;
    values.neutralsCount = placed / 10;
    // Crowds beyond the authored names are called "Crowd N": what is measured is
    // the simulation, not the names.
    out.units = placed + values.playerUnitsCount;
    return out;
}

// A scaled level started as the menu starts one and played to its first
// layout, with its game controller found: what the pipeline benchmarks time.
struct PlayingLevel {
    static constexpr float kDt = 1.0f / 60.0f;

    Platform::Engine engine;
    Ecs::ECSGameController* controller = nullptr;
    int units = 0;

    PlayingLevel(int wanted, float areaPerUnit) {
        const ScaledLevel scaled = LoadScaledLevel(engine, wanted, areaPerUnit);
        units = scaled.units;
        engine.LoadSceneNow(Content::kMenuScene);
        Content::StartLevel(engine, scaled.level);
        for (int i = 0; i < 3; ++i) engine.Frame(kDt);  // scene change, start, first layout
        for (Platform::ObjectRef ref : engine.scene.Objects())
            if (auto* c = engine.GetBehaviour<Ecs::ECSGameController>(ref)) controller = c;
        if (!controller || !controller->systems) throw std::runtime_error("the game scene did not start");
        engine.time.deltaTime = kDt;
    }
};

}  // namespace Bench
