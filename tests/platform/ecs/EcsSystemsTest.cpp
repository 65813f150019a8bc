/*
 * Checks that a list of ECS systems runs its phases in the order the systems were added, rejects
 * calls made at the wrong time, and reports to the engine's profiler when built with an engine.
 * Small systems append a phase name and their number to a log reached through a global pointer. A
 * test that runs them points it at a local vector before Init and sets it back to null at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ecs/EcsSystems.h"
#include "platform/scene/Engine.h"

using namespace Platform;

namespace {

struct Tick {
    int count = 0;
};

// Note dereferences this without a null check, so it must be set before any of the systems below
// runs a phase.
std::vector<std::string>* gLog = nullptr;

// Records each phase it sees, and checks that its fields are bound by then.
template <int Id, bool HasPreInit, bool HasInit, bool HasRun>
struct PhaseSystem : IEcsSystem {
    EcsWorld* _world = nullptr;
    EcsFilterField<Inc<Tick>> tickFilter;

    void Bind(EcsBinder& b) override { b(_world, tickFilter); }
    void Note(const char* phase) {
        // A failed ASSERT returns from Note only; the phase method that called it carries on.
        ASSERT_NE(_world, nullptr);
        ASSERT_TRUE(tickFilter.IsBound());
        gLog->push_back(std::string(phase) + std::to_string(Id));
    }
};

struct Conversionish : PhaseSystem<0, true, false, true>, IEcsPreInitSystem, IEcsRunSystem {
    void PreInit() override { Note("pre"); }
    void Run() override { Note("run"); }
};
struct InitOnly : PhaseSystem<1, false, true, false>, IEcsInitSystem {
    void Init() override { Note("init"); }
};
struct InitAndRun : PhaseSystem<2, false, true, true>, IEcsInitSystem, IEcsRunSystem {
    void Init() override { Note("init"); }
    void Run() override { Note("run"); }
};
struct RunOnly : PhaseSystem<3, false, false, true>, IEcsRunSystem {
    void Run() override {
        Note("run");
        for (Entity e : tickFilter) ++_world->Get<Tick>(e).count;
    }
};

}  // namespace

TEST(EcsSystems, PhasesRunInRegistrationOrderAndSkipMissingOnes) {
    std::vector<std::string> log;
    gLog = &log;
    EcsWorld world;
    Entity e = world.NewEntity();
    // Get adds the missing record, which gives RunOnly's filter one entity to visit.
    world.Get<Tick>(e);
    EcsSystems systems(world);
    systems.Add<Conversionish>();
    systems.Add<InitOnly>();
    systems.Add<InitAndRun>();
    systems.Add<RunOnly>();
    systems.Init();
    // Systems 0 and 3 have no Init, so they leave no init entry, and pre0 comes before both inits.
    EXPECT_EQ(log, (std::vector<std::string>{"pre0", "init1", "init2"}));
    log.clear();
    systems.Run();
    systems.Run();
    EXPECT_EQ(log, (std::vector<std::string>{"run0", "run2", "run3", "run0", "run2", "run3"}));
    EXPECT_EQ(world.Get<Tick>(e).count, 2);
    gLog = nullptr;
}

TEST(EcsSystems, MisuseFailsLoudly) {
    EcsWorld world;
    EcsSystems systems(world);
    EXPECT_THROW(systems.Run(), std::logic_error);  // before Init
    systems.Init();
    EXPECT_THROW(systems.Init(), std::logic_error);
    EXPECT_THROW(systems.Add<RunOnly>(), std::logic_error);  // after Init
    systems.Destroy();
    EXPECT_THROW(systems.Run(), std::logic_error);
    // Never passed through a binder, so even counting has to throw.
    EcsFilterField<Inc<Tick>> unbound;
    EXPECT_THROW(unbound.Count(), std::logic_error);
}

TEST(EcsSystems, BoundToAnEngineTimesEveryMemberByNameInOrderWhileItsProfilerIsOn) {
    std::vector<std::string> log;
    gLog = &log;
    Engine engine;
    EcsWorld world;
    EcsSystems systems(world, &engine);
    systems.Add<RunOnly>();
    systems.Add<InitOnly>();
    systems.Add<InitAndRun>();
    systems.Init();
    systems.Run();
    EXPECT_TRUE(engine.profiler.Zones().empty());  // off: nothing collected

    engine.profiler.Enable(true);
    systems.Run();
    systems.Run();
    std::vector<std::string> names;
    for (const ProfileZone& z : engine.profiler.Zones()) {
        EXPECT_EQ(z.group, ProfileGroup::System);
        // The Run before Enable is not counted, which leaves two calls. InitOnly gets a zone with
        // two calls as well, although it has no run phase.
        EXPECT_EQ(z.calls, 2u) << z.name;
        names.push_back(z.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{systems.NameAt(0), systems.NameAt(1), systems.NameAt(2)}));
    gLog = nullptr;
}
