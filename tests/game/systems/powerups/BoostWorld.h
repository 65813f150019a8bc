// Fixtures for the boost and type-change tests.
//
// BoostWorld builds crowds straight from their records, as set-up leaves them:
// a leader with child 0 "Body" and its units, each unit an entity whose object
// holds the speed, shield and double-damage marks (children 0 to 2, hidden),
// and runs a pipeline of the four boost systems by hand with a chosen frame time.
//
// ChangeWorld is the code-built level of the set-up tests with the boost
// systems and the type change running after the set-up systems, in the game's
// order, from the engine's own frames.
#pragma once

#include <memory>
#include <vector>

#include "platform/ecs/EcsSystems.h"
#include "platform/ecs/EcsWorld.h"
#include "game/components/Records.h"
#include "game/systems/setup/SetupScene.h"
#include "platform/scene/Engine.h"

namespace BoostTest {

using Platform::Entity;
using Platform::ObjectRef;
using Platform::Vec3;

// A power of two, so that timer sums are exact.
constexpr float kFrame = 1.0f / 64;

constexpr float kSpeed = 2, kBoostedSpeed = 5, kSwordBoostedSpeed = 9;

struct CrowdDesc {
    int units = 3;
    int unitType = Ecs::kSword;
    int playerId = 1;
    Vec3 at{0, 0, 0};
    Vec3 direction{0, 0, 0};
};

struct Crowd {
    Entity entity;
    ObjectRef leader;
    std::vector<Entity> units;
    std::vector<ObjectRef> unitObjects;
};

class BoostWorld {
public:
    BoostWorld();
    BoostWorld(const BoostWorld&) = delete;
    BoostWorld& operator=(const BoostWorld&) = delete;

    Crowd AddCrowd(const CrowdDesc& desc);
    // A recruit that has joined the crowd's list without any boost marker.
    Entity AddUnit(Crowd& crowd);
    void Run(float dt = kFrame);
    // Runs until the event is gone; returns the frames it took, or -1 after `limit`.
    template <class Event>
    int RunUntilGone(const Crowd& crowd, int limit = 2000) {
        for (int frames = 1; frames <= limit; ++frames) {
            Run();
            if (!world.Has<Event>(crowd.entity)) return frames;
        }
        return -1;
    }

    Ecs::UnitParentComponent& Record(const Crowd& crowd) { return world.Get<Ecs::UnitParentComponent>(crowd.entity); }
    // Whether mark `child` of each unit is shown.
    std::vector<bool> Marks(const Crowd& crowd, std::size_t child) const;

    Platform::Engine engine;
    Platform::EcsWorld world;
    Platform::EcsSystems systems;
};

class ChangeWorld {
public:
    // Newbie levels are those below 6; the player's crowd starts as `playerUnits` swords.
    explicit ChangeWorld(int level = 6, int playerUnits = 9);

    // Frames until every crowd is an initialised entity.
    void Settle();
    void Frame() { scene.Frame(kFrame); }
    // The crowd leader with this id, or a null handle while it has no entity.
    Entity CrowdWithId(int playerId);
    Ecs::UnitParentComponent& Record(Entity leader) { return scene.World().Get<Ecs::UnitParentComponent>(leader); }
    // What a crowd's trigger reports when it touches a change-type pick-up.
    void TakeChangeType(Entity leader, int unitType);

    SetupTest::SetupScene scene;

private:
    std::unique_ptr<Platform::EcsSystems> powerups_;
};

}  // namespace BoostTest
