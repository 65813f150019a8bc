// The one builder under the game's test worlds: an engine with recording
// services, an entity world and a pipeline of only the systems a test adds.
// Crowds, carriers and the level are made straight from their records, as
// set-up leaves them, a line each; the pipeline runs by hand with a chosen frame
// time (records in, records out), or from the engine's own frames once handed to
// RunInFrames, as the game controller runs it. A suite's fixture derives from it
// and keeps only what is special to the suite.
//
//     TestSupport::TestWorld w;
//     w.Add<Ecs::UnitBoostSystem>();
//     const auto player = w.AddCrowd({.units = 5, .unitType = Ecs::kArcher, .playerId = 0, .player = true});
//     const auto rival = w.AddCrowd({.units = 3, .playerId = 2, .at = {4, 0, 0}, .unitEntities = true});
//     w.Run();
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/components/Records.h"
#include "platform/Analytics.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/PointerInput.h"
#include "platform/SettingsStore.h"
#include "platform/ecs/EcsSystems.h"
#include "platform/ecs/EcsWorld.h"
#include "platform/scene/Engine.h"

namespace TestSupport {

struct CrowdDesc {
    int units = 1;
    int unitType = Ecs::kSword;
    int playerId = 1;
    bool player = false;                // the leader carries PlayerTag, otherwise EnemyTag
    Platform::Vec3 at{0, 0, 0};         // the leader's position
    Platform::Vec3 direction{0, 0, 0};  // the crowd's heading
    std::string name;                   // the leader object's; empty: "Player" or "Rival"
    bool unitEntities = false;          // each unit also an entity with its UnitComponent, listed on the crowd
};

struct Unit {
    Platform::Entity entity;  // null while units are objects only
    Platform::ObjectRef object;
};

// A crowd as built: the leader with child 0 "Body", its units as the leader's
// further children, and the leader's entity.
struct Crowd {
    Platform::Entity entity;
    Platform::ObjectRef leader, body;
    std::vector<Unit> units;
    bool unitEntities = false;  // AddUnit makes entities too
};

struct TestWorldDesc {
    std::uint64_t seed = 1;
    float frame = 1.0f / 60;     // of Run(), Wait() and Frame() when none is given
    bool manualPointer = false;  // the engine samples `pointer`; otherwise a test sets engine.pointer itself
};

class TestWorld {
public:
    explicit TestWorld(const TestWorldDesc& desc = {});
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    template <class System>
    System& Add() {
        return systems.Add<System>();
    }

    // The leader, its body and its records (UnitParentComponent, TransformComponent
    // and the player's or a rival's tag), then `units` units.
    Crowd AddCrowd(const CrowdDesc& desc);
    // AddCrowd without the units: for a fixture that hangs more on the leader first.
    Crowd AddLeader(const CrowdDesc& desc);
    // One unit "Unit" as the leader's last child; with unit entities, its entity
    // (UnitComponent linked both ways) joins the crowd's list. The crowd's count
    // is left as it was.
    Unit AddUnit(Crowd& crowd);
    // A carrier's records on `object`: NeutralTag, TransformComponent, HealthComponent.
    Platform::Entity AddCarrier(Platform::ObjectRef object, int health = 3);
    // An object "Level" kept alive as the menu carries it over, and the entity that names it.
    Platform::Entity AddLevel(const Ecs::LevelControllerComponent& values = {});
    // The level as authored: an object "Level" the conversion makes an entity of,
    // its LevelProvider holding `values` and naming the object itself.
    Platform::ObjectRef AddConvertedLevel(const Ecs::LevelControllerComponent& values = {});
    // An event on an entity of its own.
    template <class Event>
    Platform::Entity Raise(const Event& event = {}) {
        const Platform::Entity e = world.NewEntity();
        world.Get<Event>(e) = event;
        return e;
    }

    // Runs the added systems once with this frame time (initialising them first).
    void Run() { Run(frame); }
    void Run(float dt);
    // Engine frames with no pipeline run by hand: delayed work comes due.
    void Wait(float seconds);
    // One engine frame: a pipeline handed to RunInFrames runs in it.
    void Frame() { engine.Frame(frame); }
    void Frame(float seconds) { engine.Frame(seconds); }

    template <class T>
    std::vector<Platform::Entity> All() {
        std::vector<Platform::Entity> out;
        for (Platform::Entity e : world.GetFilter(Platform::RecordMask::Of<T>(), {})) out.push_back(e);
        return out;
    }
    template <class T>
    std::vector<T> Records() {
        std::vector<T> out;
        for (Platform::Entity e : All<T>()) out.push_back(world.Get<T>(e));
        return out;
    }
    template <class T>
    std::size_t Count() {
        return world.GetFilter(Platform::RecordMask::Of<T>(), {}).Count();
    }
    // Scene roots (not templates) with one of these names, in creation order.
    std::vector<Platform::ObjectRef> RootsNamed(const std::vector<std::string>& names) const;
    std::vector<Platform::ObjectRef> Roots(std::string_view name) const { return RootsNamed({std::string(name)}); }
    // Children of `parent` with this name, in order.
    std::vector<Platform::ObjectRef> Children(Platform::ObjectRef parent, std::string_view name) const;
    // The entity a converted object became.
    Platform::Entity EntityOf(Platform::ObjectRef object);

    float frame;
    Platform::MemorySettingsStore settings;
    Platform::RecordingHaptics haptics;
    Platform::RecordingAnalytics analytics;
    Platform::RecordingLog log;
    Platform::ManualPointer pointer;  // sampled only with manualPointer
    Platform::Engine engine;
    Platform::EcsWorld world;
    Platform::EcsSystems systems;
};

// Initialises `systems` and runs them from then on in the update of a behaviour
// on a new object `name`, as the game controller runs its pipeline: made after
// another host, it runs right after that one in every frame.
Platform::ObjectRef RunInFrames(Platform::Engine& engine, Platform::EcsSystems& systems,
                                const std::string& name = "Pipeline");

// An object the conversion makes an entity of: it carries ConvertToEntity.
Platform::ObjectRef ConvertedObject(Platform::Engine& engine, const Platform::ObjectDesc& desc);

// A leader's units: its children from index 1 on.
std::vector<Platform::ObjectRef> UnitsOf(const Platform::Scene& scene, Platform::ObjectRef leader);

}  // namespace TestSupport
