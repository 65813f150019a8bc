// Fixtures for the boost and type-change tests.
//
// BoostWorld is the shared test world with crowds whose units are entities and
// whose unit objects hold the speed, shield and double-damage marks (children
// 0 to 2, hidden), and the four boost systems in the pipeline.
//
// ChangeWorld is the code-built level of the set-up tests with the boost
// systems and the type change running after the set-up systems, in the game's
// order, from the engine's own frames.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "game/components/Records.h"
#include "game/systems/setup/SetupScene.h"
#include "support/TestWorld.h"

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

using TestSupport::Crowd;

class BoostWorld : public TestSupport::TestWorld {
public:
    BoostWorld();

    Crowd AddCrowd(const CrowdDesc& desc);
    // A recruit that has joined the crowd's list without any boost marker.
    Entity AddUnit(Crowd& crowd);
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
