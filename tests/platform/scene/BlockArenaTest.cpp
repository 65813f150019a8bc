#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/scene/BlockArena.h"

using namespace Platform;

namespace {

struct Held {
    unsigned char* at;
    std::size_t bytes;
    unsigned char mark;
};

// Random allocations of the sizes a case names, freed in random order: each
// is aligned for anything, keeps what was written into it while others come
// and go (so none overlaps another), and once all are freed only the block
// being filled is left. Under AddressSanitizer a read of something freed fails too.
TEST(BlockArena, RandomAllocationsKeepTheirBytesAndGiveTheirBlocksBack) {
    const struct {
        const char* name;
        unsigned seed;
        std::vector<std::size_t> sizes;
        int steps;
    } cases[] = {
        {"a level's providers", 1, {40, 48, 56, 136}, 20000},
        {"nothing and tiny", 2, {0, 1, 15, 16, 17}, 6000},
        {"larger than a block among small ones", 3, {48, BlockArena::kBlockBytes, 3 * BlockArena::kBlockBytes}, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlockArena arena;
        std::mt19937 random(c.seed);
        std::vector<Held> held;
        unsigned char mark = 1;
        const auto check = [&](const Held& h) {
            for (std::size_t i = 0; i < h.bytes; ++i)
                if (h.at[i] != h.mark) return false;
            return true;
        };
        for (int step = 0; step < c.steps; ++step) {
            if (held.empty() || random() % 5 < 3) {
                const std::size_t bytes = c.sizes[random() % c.sizes.size()];
                auto* at = static_cast<unsigned char*>(arena.Allocate(bytes));
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(at) % 16, 0u) << "step " << step;
                std::memset(at, mark, bytes);
                held.push_back({at, bytes, mark});
                mark = static_cast<unsigned char>(mark % 250 + 1);
            } else {
                const std::size_t pick = random() % held.size();
                ASSERT_TRUE(check(held[pick])) << "step " << step << ": its bytes were overwritten";
                arena.Free(held[pick].at);
                held[pick] = held.back();
                held.pop_back();
            }
        }
        for (const Held& h : held) ASSERT_TRUE(check(h));
        std::shuffle(held.begin(), held.end(), random);
        for (const Held& h : held) arena.Free(h.at);
        EXPECT_LE(arena.Blocks(), 1u) << "every block but the one being filled goes back";
    }
}

// What made the holes: things freed while their neighbours stay. One survivor
// keeps only its own block; the block being filled is kept, empty, for the next.
TEST(BlockArena, OneSurvivorKeepsOnlyItsOwnBlock) {
    BlockArena arena;
    std::vector<void*> made;
    while (arena.Blocks() < 3) made.push_back(arena.Allocate(48));
    for (std::size_t i = 1; i < made.size(); ++i) arena.Free(made[i]);
    EXPECT_EQ(arena.Blocks(), 2u);
    // The emptied block is filled again from its start.
    void* again = arena.Allocate(48);
    EXPECT_EQ(again, made.back());
    arena.Free(again);
    arena.Free(made[0]);
    EXPECT_EQ(arena.Blocks(), 1u);
}

}  // namespace
