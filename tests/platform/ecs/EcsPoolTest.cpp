// Random record changes against a plain model: every record keeps its value and
// its address while it exists, and every filter lists its members in the order
// joins and removals give (a leaver's place goes to the last member).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ecs/EcsWorld.h"

using namespace Platform;

namespace {

// The four record types differ in what storage has to get right: a plain value, one that owns
// memory, a large one and an empty one.
struct Small {
    int value = 0;
};
struct Owning {
    std::string text;  // owns memory, so removal must run the destructor
};
struct Big {
    // 40 * 8 = 320 bytes.
    std::array<std::int64_t, 40> values{};  // fewer records to a chunk
};
struct Flag {};

// Types are numbered 0 to 3 as Small, Owning, Big, Flag. ForType, HoldsValue, MaskOf and the
// filter table in the test all rely on this order, so a new type has to be added to each of them.
constexpr int kTypes = 4;

// The model of one entity: each record's value (-1 for none) and the address
// the world gave it when it was added.
struct ModelEntity {
    Entity handle;
    // Values count up from 0, so -1 cannot be mistaken for one.
    std::array<int, kTypes> value{-1, -1, -1, -1};
    // Left as it was when a record is deleted; it means something only while the value is not
    // negative.
    std::array<const void*, kTypes> address{};
};

struct ModelFilter {
    RecordMask include, exclude;
    std::array<int, kTypes> includeTypes{}, excludeTypes{};  // 1 where named
    EcsFilter* filter = nullptr;
    std::vector<Entity> members;

    bool Matches(const ModelEntity& m) const {
        for (int t = 0; t < kTypes; ++t) {
            if (includeTypes[t] && m.value[t] < 0) return false;
            if (excludeTypes[t] && m.value[t] >= 0) return false;
        }
        return true;
    }
    // Brings one entity's membership up to date after a change. One that stays a member keeps its
    // place, a new one goes to the end, and a leaver is overwritten by the last: A B C D without B
    // becomes A D C.
    void Refresh(const Entity& e, bool should) {
        auto at = std::find(members.begin(), members.end(), e);
        if (at != members.end() && !should) {
            *at = members.back();
            members.pop_back();
        } else if (at == members.end() && should) {
            members.push_back(e);
        }
    }
};

// Turns a type number known at run time into a template argument: the callback gets a default-made
// record and uses its type, not its value.
template <class F>
void ForType(int type, F&& f) {
    switch (type) {
        case 0: return f(Small{});
        case 1: return f(Owning{});
        case 2: return f(Big{});
        default: return f(Flag{});
    }
}

// Adds the record if the entity lacks it, otherwise overwrites it in place, and returns its
// address. The 40 dots make the string too long for the usual in-object storage, so it takes heap
// memory. Big gets one slot written: value 43 goes to slot 3.
const void* SetRecord(EcsWorld& world, const Entity& e, int type, int value) {
    const void* address = nullptr;
    ForType(type, [&]<class T>(T) {
        T& r = world.Get<T>(e);
        if constexpr (std::is_same_v<T, Small>) r.value = value;
        if constexpr (std::is_same_v<T, Owning>) r.text = "record " + std::to_string(value) + std::string(40, '.');
        if constexpr (std::is_same_v<T, Big>) r.values[value % 40] = value;
        address = &r;
    });
    return address;
}

// Has to mirror what SetRecord writes. Big is checked in the slot its latest value went to, as
// other slots may still hold earlier values; Flag has nothing to compare.
bool HoldsValue(const void* address, int type, int value) {
    switch (type) {
        case 0: return static_cast<const Small*>(address)->value == value;
        case 1:
            return static_cast<const Owning*>(address)->text ==
                   "record " + std::to_string(value) + std::string(40, '.');
        case 2: return static_cast<const Big*>(address)->values[value % 40] == value;
        default: return true;
    }
}

RecordMask MaskOf(const std::array<int, kTypes>& named) {
    RecordMask mask;
    const RecordTypeId ids[] = {RecordType<Small>(), RecordType<Owning>(), RecordType<Big>(), RecordType<Flag>()};
    for (int t = 0; t < kTypes; ++t)
        if (named[t]) mask.Set(ids[t]);
    return mask;
}

struct Case {
    const char* name;
    std::uint32_t seed;
    int steps;
    int maxEntities;   // live entities aimed at; indices reach about this far
    int removeWeight;  // of 10: how often a step removes rather than adds
};

}  // namespace

// Applies each random change to the world and to the model alike, and compares the two in full at
// intervals. The model is kept simple enough to be right by inspection, so a difference points at
// the world.
TEST(EcsPool, RandomChangesKeepRecordsInPlaceAndFiltersInJoinOrder) {
    const Case cases[] = {
        {"few entities, many changes", 1, 4000, 12, 5},
        {"indices across many pages", 2, 12000, 1500, 4},
        {"growth then heavy removal", 3, 12000, 3000, 6},
        {"sparse records on interleaved entities", 4, 8000, 900, 3},
    };
    // Include, then exclude: Small; Small and Big; Owning without Flag; Flag without Small. An
    // exclusion lets an entity join by losing a record and leave by gaining one.
    const std::array<std::array<int, kTypes>, 2> filterMasks[] = {
        {{{1, 0, 0, 0}, {0, 0, 0, 0}}},
        {{{1, 0, 1, 0}, {0, 0, 0, 0}}},
        {{{0, 1, 0, 0}, {0, 0, 0, 1}}},
        {{{0, 0, 0, 1}, {1, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(c.seed);
        // Gives 0 to n - 1, so n must be above 0. Taking the remainder of mt19937, whose sequence
        // the standard fixes, makes a seed replay the same steps with any library; the standard
        // distributions do not promise that.
        auto roll = [&](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
        EcsWorld world;
        std::vector<ModelEntity> model;
        std::vector<ModelFilter> filters;
        // A new number for every write, so a record holding another's value or an outdated one
        // shows.
        int nextValue = 0;

        // `alive` is passed separately because a destroyed entity's values stay in the model and
        // could still match.
        auto refreshAll = [&](const ModelEntity& m, bool alive) {
            for (ModelFilter& f : filters) f.Refresh(m.handle, alive && f.Matches(m));
        };
        auto addFilter = [&](std::size_t which) {
            ModelFilter& f = filters.emplace_back();
            f.includeTypes = filterMasks[which][0];
            f.excludeTypes = filterMasks[which][1];
            // The address is kept for the rest of the case, so the world's filters must stay put
            // while later ones are made.
            f.filter = &world.GetFilter(MaskOf(f.includeTypes), MaskOf(f.excludeTypes));
            // A filter made later starts with the members there are, in index order.
            std::vector<const ModelEntity*> byIndex;
            for (const ModelEntity& m : model) byIndex.push_back(&m);
            std::sort(byIndex.begin(), byIndex.end(),
                      [](auto* a, auto* b) { return a->handle.index < b->handle.index; });
            for (const ModelEntity* m : byIndex)
                if (f.Matches(*m)) f.members.push_back(m->handle);
        };
        // Two filters exist before any entity and follow every change; the other two are made a
        // third and half of the way through and have to pick up the members already there.
        addFilter(0);
        addFilter(2);

        for (int step = 0; step < c.steps; ++step) {
            if (step == c.steps / 3) addFilter(1);
            if (step == c.steps / 2) addFilter(3);
            // An empty model must grow, as there is nothing to pick from. At the maximum it stops
            // growing; in between, a weight of 4 lets 6 steps in 10 add an entity.
            const bool grow =
                model.empty() || (static_cast<int>(model.size()) < c.maxEntities && roll(10) >= c.removeWeight);
            if (grow) {
                ModelEntity& m = model.emplace_back();
                m.handle = world.NewEntity();
                // Most entities get the small record; the others are rare.
                const int type = roll(10) < 7 ? 0 : 1 + roll(kTypes - 1);
                m.value[type] = nextValue++;
                m.address[type] = SetRecord(world, m.handle, type, m.value[type]);
                refreshAll(m, true);
                continue;
            }
            const std::size_t pick = static_cast<std::size_t>(roll(static_cast<int>(model.size())));
            // A reference into the vector: once the slot is overwritten by the last entity, it
            // names a different one.
            ModelEntity& m = model[pick];
            const int type = roll(kTypes);
            const int action = roll(10);
            if (action < 4) {  // add or overwrite a record
                // Read before the value changes: an overwritten record must keep its address,
                // while a newly added one may be put anywhere.
                const bool had = m.value[type] >= 0;
                m.value[type] = nextValue++;
                const void* address = SetRecord(world, m.handle, type, m.value[type]);
                if (had) {
                    EXPECT_EQ(address, m.address[type]) << "a record moved at step " << step;
                }
                m.address[type] = address;
                refreshAll(m, true);
            } else if (action < 9) {  // delete a record; the last one takes the entity
                // The type is random, so the entity often lacks this record. Deleting it then has
                // to change nothing.
                ForType(type, [&]<class T>(T) { world.Del<T>(m.handle); });
                m.value[type] = -1;
                bool any = false;
                for (int v : m.value) any = any || v >= 0;
                // Before the slot is reused below, since `m` would otherwise hand the filters
                // another entity's handle.
                refreshAll(m, any);
                if (!any) {
                    EXPECT_FALSE(world.IsAlive(m.handle));
                    // The last entity fills the gap, which scrambles the model's order. That does
                    // no harm: the checks go by handle, and addFilter sorts by index.
                    model[pick] = model.back();
                    model.pop_back();
                }
            } else {
                world.Destroy(m.handle);
                refreshAll(m, false);
                model[pick] = model.back();
                model.pop_back();
            }

            // A full comparison visits every entity and type, so it runs on step 0, each 97th step
            // and the last. For 4000 steps that makes 43 comparisons.
            if (step % 97 != 0 && step != c.steps - 1) continue;
            // Every record where it was put, holding its value.
            ASSERT_EQ(world.EntityCount(), model.size()) << "step " << step;
            for (const ModelEntity& e : model) {
                for (int t = 0; t < kTypes; ++t) {
                    const void* address = nullptr;
                    // TryGet, not Get, which would add the record it is asked about.
                    ForType(t, [&]<class T>(T) { address = world.TryGet<T>(e.handle); });
                    ASSERT_EQ(address != nullptr, e.value[t] >= 0) << "step " << step;
                    if (!address) continue;
                    ASSERT_EQ(address, e.address[t]) << "a record moved by step " << step;
                    ASSERT_TRUE(HoldsValue(address, t, e.value[t])) << "a record changed by step " << step;
                }
            }
            for (ModelFilter& f : filters) {
                std::vector<Entity> listed;
                for (Entity e : *f.filter) listed.push_back(e);
                // Compares the order as well as the members, as systems see entities in the order
                // a filter lists them.
                ASSERT_EQ(listed, f.members) << "filter order differs at step " << step;
            }
        }
    }
}
