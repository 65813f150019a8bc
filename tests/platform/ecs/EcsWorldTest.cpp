/*
 * Pins down how the ECS world treats entities, records and filters. Get both reads a record and
 * adds a missing one, so most tests use it to build their entities. Adding or removing records
 * moves entities in and out of the filters, whose order is part of the contract, and a running
 * loop holds such moves back until it ends. The other tests cover handles that outlive their
 * entity or world, references that stay valid while storage grows, and hashing by value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ecs/EcsWorld.h"

using namespace Platform;

namespace {

struct Health {
    // Not zero, so a default-constructed record can be told from zeroed memory.
    int hp = 7;
};
struct Speed {
    float value = 0;
};
struct Marker {};
struct Names {
    std::vector<std::string> list;  // a record that owns memory
};
THRONG_REFLECT(Health, hp)
THRONG_REFLECT(Speed, value)
THRONG_REFLECT(Names, list)

std::vector<std::uint32_t> Indices(EcsFilter& filter) {
    // Only the index is kept, so these lists cannot tell a reused index from its earlier owner;
    // tests that care compare whole handles.
    std::vector<std::uint32_t> out;
    for (Entity e : filter) out.push_back(e.index);
    return out;
}

}  // namespace

TEST(EcsWorld, GetAddsDefaultRecordOnceAndKeepsValues) {
    EcsWorld world;
    Entity e = world.NewEntity();
    EXPECT_FALSE(world.Has<Health>(e));
    EXPECT_EQ(world.Get<Health>(e).hp, 7);  // default-valued when missing
    world.Get<Health>(e).hp = 3;
    EXPECT_EQ(world.Get<Health>(e).hp, 3);  // the same record on the second get
    EXPECT_EQ(world.RecordCount(e), 1u);
    // Unlike Get, TryGet must not add the record; the Has below confirms that it did not.
    EXPECT_EQ(world.TryGet<Speed>(e), nullptr);
    EXPECT_FALSE(world.Has<Speed>(e));
}

TEST(EcsWorld, LifetimeRules) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*act)(EcsWorld&, Entity);
        bool aliveAfter;
    };
    const Case cases[] = {
        {"fresh entity without records lives", [](EcsWorld&, Entity) {}, true},
        {"deleting the last record ends the entity",
         [](EcsWorld& w, Entity e) {
             w.Get<Health>(e);
             // Losing the last record ends the entity, while one that never had a record stays
             // alive, as the case above shows.
             w.Del<Health>(e);
         },
         false},
        {"deleting one of two records keeps it",
         [](EcsWorld& w, Entity e) {
             w.Get<Health>(e);
             w.Get<Speed>(e);
             w.Del<Health>(e);
         },
         true},
        {"deleting a missing record changes nothing",
         [](EcsWorld& w, Entity e) {
             w.Get<Health>(e);
             w.Del<Speed>(e);
         },
         true},
        {"destroy removes every record",
         [](EcsWorld& w, Entity e) {
             w.Get<Health>(e);
             w.Get<Names>(e).list = {"a", "b"};
             w.Destroy(e);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EcsWorld world;
        Entity e = world.NewEntity();
        c.act(world, e);
        EXPECT_EQ(world.IsAlive(e), c.aliveAfter);
        EXPECT_EQ(e.IsAlive(), c.aliveAfter);
        EXPECT_EQ(world.EntityCount(), c.aliveAfter ? 1u : 0u);
    }
}

TEST(EcsWorld, ReusedIndexGetsNewGenerationAndOldHandleStaysDead) {
    EcsWorld world;
    Entity first = world.NewEntity();
    world.Get<Health>(first).hp = 1;
    world.Destroy(first);
    Entity second = world.NewEntity();
    // The index comes back at once, so only a new generation can keep the old handle from naming
    // the new entity.
    EXPECT_EQ(second.index, first.index);
    EXPECT_NE(second.generation, first.generation);
    EXPECT_FALSE(first.IsAlive());
    EXPECT_TRUE(second.IsAlive());
    EXPECT_FALSE(world.Has<Health>(second));  // nothing leaks from the earlier owner
    EXPECT_EQ(world.Get<Health>(second).hp, 7);
}

TEST(EcsWorld, HandlesDieWithTheirWorldAndNeverAliasALaterOne) {
    Entity e;
    std::uint32_t oldId;
    {
        EcsWorld world;
        // Assigned to the outer variable so that the handle outlives its world; asking it
        // afterwards must still give an answer.
        e = world.NewEntity();
        world.Get<Health>(e);
        oldId = world.Id();
        EXPECT_TRUE(e.IsAlive());
    }
    EXPECT_FALSE(e.IsAlive());
    EcsWorld later;
    Entity fresh = later.NewEntity();
    EXPECT_NE(later.Id(), oldId);
    // Both worlds hand out the same index for their first entity, so the index alone cannot tell
    // the old handle from the new one.
    EXPECT_EQ(fresh.index, e.index);
    EXPECT_FALSE(e.IsAlive());
    EXPECT_FALSE(later.IsAlive(e));
    EXPECT_FALSE(Entity{}.IsAlive());
}

TEST(EcsWorld, DeadHandleUseFailsLoudly) {
    EcsWorld world;
    Entity e = world.NewEntity();
    world.Destroy(e);
    EcsWorld other;
    // Alive in its own world, so refusing it shows that the world is checked as well as liveness.
    Entity foreign = other.NewEntity();
    struct Case {
        const char* name;
        void (*act)(EcsWorld&, Entity);
    };
    const Case cases[] = {
        {"Get", [](EcsWorld& w, Entity x) { w.Get<Health>(x); }},
        {"Has", [](EcsWorld& w, Entity x) { (void)w.Has<Health>(x); }},
        {"Del", [](EcsWorld& w, Entity x) { w.Del<Health>(x); }},
        {"Destroy", [](EcsWorld& w, Entity x) { w.Destroy(x); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (Entity bad : {e, foreign, Entity{}}) {
            try {
                c.act(world, bad);
                // Reached only when the call did not throw. It records the failure and lets the
                // remaining handles and calls run.
                ADD_FAILURE() << "no error for " << bad.ToString();
            } catch (const std::logic_error& err) {
                // The message must name the failing call as well as the reason. An exception of
                // another kind is not caught here and fails the test.
                EXPECT_NE(std::string(err.what()).find(c.name), std::string::npos) << err.what();
                EXPECT_NE(std::string(err.what()).find("not alive"), std::string::npos) << err.what();
            }
        }
    }
}

TEST(EcsWorld, RecordReferencesSurviveGrowth) {
    EcsWorld world;
    Entity first = world.NewEntity();
    Health& h = world.Get<Health>(first);
    h.hp = 42;
    // Enough records to make the storage grow while h is still held; a store that moved its
    // records would leave h dangling.
    for (int i = 0; i < 20000; ++i) world.Get<Health>(world.NewEntity()).hp = i;
    EXPECT_EQ(h.hp, 42);
    EXPECT_EQ(&h, &world.Get<Health>(first));
}

TEST(EcsFilter, IncludeAndExcludeFollowRecordChanges) {
    EcsWorld world;
    // Both filters are made before any entity exists, so all they hold comes from following the
    // changes below.
    EcsFilter& healthNoMarker = world.GetFilter(RecordMask::Of<Health>(), RecordMask::Of<Marker>());
    EcsFilter& both = world.GetFilter(RecordMask::Of<Health, Speed>(), {});
    Entity a = world.NewEntity(), b = world.NewEntity(), c = world.NewEntity();
    world.Get<Health>(a);
    world.Get<Health>(b);
    world.Get<Speed>(b);
    world.Get<Speed>(c);
    EXPECT_EQ(Indices(healthNoMarker), (std::vector<std::uint32_t>{a.index, b.index}));
    EXPECT_EQ(Indices(both), (std::vector<std::uint32_t>{b.index}));

    world.Get<Marker>(a);  // excluded from now on
    EXPECT_EQ(Indices(healthNoMarker), (std::vector<std::uint32_t>{b.index}));
    // Rejoining does not restore the old place: the order goes from a, b to b, a.
    world.Del<Marker>(a);  // back, at the end
    EXPECT_EQ(Indices(healthNoMarker), (std::vector<std::uint32_t>{b.index, a.index}));
    // b keeps its Health and stays alive, but it was the only member of this filter. First on an
    // empty filter gives a default handle.
    world.Del<Speed>(b);
    EXPECT_TRUE(both.Empty());
    EXPECT_EQ(both.First(), Entity{});
    EXPECT_EQ(&world.GetFilter(RecordMask::Of<Health, Speed>(), {}), &both);  // shared per mask pair
}

TEST(EcsFilter, OrderIsJoinOrderWithLastMemberFillingAGap) {
    EcsWorld world;
    EcsFilter& filter = world.GetFilter(RecordMask::Of<Health>(), {});
    std::vector<Entity> e;
    for (int i = 0; i < 5; ++i) world.Get<Health>(e.emplace_back(world.NewEntity()));
    // The last member moves into the freed slot, so 0 1 2 3 4 becomes 0 4 2 3. Health was the only
    // record, so the entity ends too.
    world.Del<Health>(e[1]);
    EXPECT_EQ(Indices(filter), (std::vector<std::uint32_t>{e[0].index, e[4].index, e[2].index, e[3].index}));
    EXPECT_EQ(filter.First(), e[0]);
}

TEST(EcsFilter, FilterMadeLaterStartsWithExistingEntitiesInIndexOrder) {
    EcsWorld world;
    std::vector<Entity> e;
    for (int i = 0; i < 3; ++i) world.Get<Speed>(e.emplace_back(world.NewEntity()));
    // Made after the records, so it has to collect the existing entities itself instead of
    // following changes.
    EcsFilter& filter = world.GetFilter(RecordMask::Of<Speed>(), {});
    EXPECT_EQ(Indices(filter), (std::vector<std::uint32_t>{e[0].index, e[1].index, e[2].index}));
}

TEST(EcsFilter, MembershipChangesDuringIterationWaitForItsEnd) {
    EcsWorld world;
    EcsFilter& filter = world.GetFilter(RecordMask::Of<Health>(), RecordMask::Of<Marker>());
    std::vector<Entity> e;
    for (int i = 0; i < 3; ++i) world.Get<Health>(e.emplace_back(world.NewEntity()));

    std::vector<Entity> visited;
    Entity added;
    for (Entity x : filter) {
        visited.push_back(x);
        if (x == e[0]) {
            world.Get<Marker>(e[2]);  // leaves, but still visited by this loop
            world.Destroy(e[1]);      // dies; the loop still hands out its (dead) handle
            // Takes over the index just freed by e[1], while the filter still holds the old
            // handle. Applying the delayed changes must therefore go by whole handles, not by
            // index.
            added = world.NewEntity();
            world.Get<Health>(added);  // joins after the loop
            // A nested loop holds the changes back too.
            std::size_t inner = 0;
            for (Entity y : filter) {
                (void)y;
                ++inner;
            }
            // Sees e[0], e[1] and e[2] but not the added entity. The end of this inner loop must
            // not apply the changes either, because the outer loop is still running.
            EXPECT_EQ(inner, 3u);
        }
    }
    ASSERT_EQ(visited.size(), 3u);
    EXPECT_EQ(visited[1], e[1]);
    EXPECT_FALSE(visited[1].IsAlive());
    EXPECT_EQ(visited[2], e[2]);
    EXPECT_FALSE(filter.IsIterating());
    // e[1]'s index is reused by `added`: the stale entry leaves, the new entity joins.
    EXPECT_EQ(added.index, e[1].index);
    // Of the three first members only e[0] stays: e[1] is dead and e[2] now has the excluded
    // Marker. The added entity makes two.
    ASSERT_EQ(filter.Count(), 2u);
    EXPECT_EQ(filter.At(0), e[0]);
    EXPECT_EQ(filter.At(1), added);
}

TEST(EcsFilter, BreakingOutOfALoopReleasesTheFilter) {
    EcsWorld world;
    EcsFilter& filter = world.GetFilter(RecordMask::Of<Health>(), {});
    Entity a = world.NewEntity();
    world.Get<Health>(a);
    for (Entity x : filter) {
        world.Del<Health>(x);
        // Leaves before the loop reaches its end, so the release and the delayed removal cannot
        // depend on the iterator running out.
        break;
    }
    EXPECT_FALSE(filter.IsIterating());
    EXPECT_TRUE(filter.Empty());
}

TEST(EcsWorld, HashFollowsRecordValuesNotHistoryOfTypeIds) {
    auto build = [](int hp) {
        // Each call makes a new world with its own id and its own string memory, so equal hashes
        // show that neither ids nor addresses enter the value.
        EcsWorld world;
        Entity e = world.NewEntity();
        world.Get<Health>(e).hp = hp;
        world.Get<Names>(e).list = {"x"};
        StateHasher h;
        world.Hash(h);
        return h.Value();
    };
    EXPECT_EQ(build(3), build(3));
    EXPECT_NE(build(3), build(4));
}
