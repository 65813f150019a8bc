// The bundled data loaded into an engine as the program loads it before the
// menu: every behaviour class registered by name, the templates and levels
// read, the scenes registered. For tests and benchmarks that play real levels.
#pragma once

#include <stdexcept>

#include "content/GameBehaviours.h"
#include "content/GameData.h"
#include "platform/scene/BehaviourRegistry.h"
#include "platform/scene/Engine.h"

namespace TestSupport {

inline Content::GameData LoadBundledGame(Platform::Engine& engine) {
    Platform::BehaviourRegistry registry;
    Ecs::RegisterGameBehaviours(registry);
    Content::GameData data;
    Content::DataErrors errors;
    if (!Content::LoadGameData(engine, registry, THRONG_DEFAULT_DATA_DIR, data, errors))
        throw std::runtime_error("the bundled data does not load: " + errors.front().ToString());
    Content::RegisterScenes(engine, data);
    return data;
}

}  // namespace TestSupport
