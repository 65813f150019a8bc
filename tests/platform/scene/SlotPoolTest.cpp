#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/SceneParts.h"
#include "platform/scene/SlotPool.h"

using namespace Platform;

namespace {

// Random slots taken and given back, each filled with its own byte: every slot
// held keeps its bytes while others come and go (none overlaps another, a
// freed one goes to a later taker), and each is aligned for anything. Under
// AddressSanitizer a read of a freed slot fails too.
TEST(SlotPool, RandomTakesAndGivesKeepEachSlotsBytes) {
    using Pool = SlotPool<80>;  // a size nothing else uses: these slots are the test's own
    const struct {
        const char* name;
        unsigned seed;
        int steps;
        std::size_t most;  // slots held at most
    } cases[] = {
        {"a few slots, heavy reuse", 1, 4000, 5},
        {"past several blocks", 2, 30000, 3 * Pool::kBlock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(c.seed);
        struct Held {
            unsigned char* at;
            unsigned char mark;
        };
        std::vector<Held> held;
        for (int step = 0; step < c.steps; ++step) {
            if (held.empty() || (random() % 3 != 0 && held.size() < c.most)) {
                auto* at = static_cast<unsigned char*>(Pool::Take());
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(at) % alignof(std::max_align_t), 0u);
                const auto mark = static_cast<unsigned char>(step % 251 + 1);
                std::memset(at, mark, 80);
                held.push_back({at, mark});
                continue;
            }
            const std::size_t pick = random() % held.size();
            for (int i = 0; i < 80; ++i) ASSERT_EQ(held[pick].at[i], held[pick].mark) << "step " << step;
            Pool::Give(held[pick].at);
            held[pick] = held.back();
            held.pop_back();
        }
        std::set<unsigned char*> distinct;
        for (const Held& h : held) {
            for (int i = 0; i < 80; ++i) ASSERT_EQ(h.at[i], h.mark);
            EXPECT_TRUE(distinct.insert(h.at).second) << "a slot held twice";
            Pool::Give(h.at);
        }
    }
}

// What the pool is for: a unit's marks each box an effect, which the general
// heap keeps in 32 bytes. Boxed one after another they lie a slot apart.
TEST(SlotPool, EffectsAndTintsBoxedOneAfterAnotherTakeSixteenBytesEach) {
    static_assert(sizeof(ParticleEffect) == 16 && sizeof(Tint) == 16);
    std::vector<std::unique_ptr<ParticleEffect>> effects;
    std::vector<std::unique_ptr<Tint>> tints;
    for (int i = 0; i < 3000; ++i) {
        effects.push_back(std::make_unique<ParticleEffect>());
        if (i % 3 == 0) tints.push_back(std::make_unique<Tint>(Tint{{0.5f, 0.25f, 1, 1}}));
    }
    std::vector<std::uintptr_t> at;
    for (const auto& e : effects) at.push_back(reinterpret_cast<std::uintptr_t>(e.get()));
    for (const auto& t : tints) at.push_back(reinterpret_cast<std::uintptr_t>(t.get()));
    std::sort(at.begin(), at.end());
    std::size_t besideTheLast = 0;
    for (std::size_t i = 1; i < at.size(); ++i) besideTheLast += at[i] - at[i - 1] == 16;
    EXPECT_GT(besideTheLast, at.size() * 9 / 10);
    for (const auto& t : tints) EXPECT_EQ(t->color, (Color{0.5f, 0.25f, 1, 1}));
}

// Behaviours, made by the thousand, are boxed at their class's size rounded to
// a pointer's: 3000 of a 48-byte class made one after another lie 48 bytes
// apart (the general heap would take 64 each). A class derived further and an
// over-aligned one take the heap, and each kind is freed where it was made
// (under AddressSanitizer a mismatch fails the test).
struct Boxed : BehaviourOf<Boxed> {
    std::uint32_t value[3] = {};
};
struct DerivedFurther : Boxed {
    std::uint64_t more = 7;
};
struct OverAligned : BehaviourOf<OverAligned> {
    alignas(32) float lanes[8] = {};
};

TEST(SlotPool, BehavioursAreBoxedAtTheirClassSize) {
    static_assert(sizeof(void*) != 8 || sizeof(Boxed) == 48);
    std::vector<std::unique_ptr<Behaviour>> made;
    std::vector<std::uintptr_t> at;
    for (int i = 0; i < 3000; ++i) {
        auto b = std::make_unique<Boxed>();
        b->value[0] = static_cast<std::uint32_t>(i);
        at.push_back(reinterpret_cast<std::uintptr_t>(b.get()));
        made.push_back(std::move(b));
        if (i % 100 == 0) made.push_back(std::make_unique<DerivedFurther>());
        if (i % 500 == 0) {
            auto wide = std::make_unique<OverAligned>();
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.get()) % 32, 0u);
            made.push_back(std::move(wide));
        }
    }
    std::sort(at.begin(), at.end());
    std::size_t besideTheLast = 0;
    const std::size_t slot = (sizeof(Boxed) + alignof(void*) - 1) / alignof(void*) * alignof(void*);
    for (std::size_t i = 1; i < at.size(); ++i) besideTheLast += at[i] - at[i - 1] == slot;
    EXPECT_GT(besideTheLast, at.size() * 9 / 10);
    std::uint32_t expected = 0;
    for (const auto& b : made) {
        const auto* boxed = dynamic_cast<const Boxed*>(b.get());
        if (boxed && !dynamic_cast<const DerivedFurther*>(boxed)) {
            EXPECT_EQ(boxed->value[0], expected++);
        }
    }
    // A copy, as a template's clone is made, is boxed the same way.
    const auto copy = made.front()->Clone();
    EXPECT_EQ(static_cast<const Boxed&>(*copy).value[0], 0u);
    made.clear();
}

}  // namespace
