#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/scene/ClearList.h"

using namespace Platform;

namespace {

// The lists kept per object grow with a level's build to hundreds of
// thousands of items: whatever the order the indices come in, what was
// written stays, new items take the fill, and the room past the items is at
// most an eighth of them (a doubled list keeps up to as much again).
TEST(ListRoom, GrowingListsKeepTheirItemsAndAtMostAnEighthSpare) {
    const struct {
        const char* name;
        int steps;
        std::uint32_t largestJump;  // how far past the end an index may land
    } cases[] = {
        {"one object after another", 300000, 1},
        {"indices in jumps, some behind the end", 20000, 40},
        {"a first index far out", 1, 500000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(7);
        std::vector<std::uint32_t> byIndex;
        std::vector<std::uint32_t> model;
        for (int step = 0; step < c.steps; ++step) {
            const std::size_t end = byIndex.size();
            const std::size_t index = end + random() % c.largestJump - (end > 5 && random() % 4 == 0 ? 5 : 0);
            GrowToCover(byIndex, index, std::uint32_t{9});
            if (model.size() <= index) model.resize(index + 1, 9);
            byIndex[index] = model[index] = static_cast<std::uint32_t>(step);
            ASSERT_LE(byIndex.capacity(), byIndex.size() + byIndex.size() / 8 + 64) << "step " << step;
        }
        EXPECT_EQ(byIndex, model);
    }
}

TEST(ListRoom, ListsGivenRoomAnItemAtATimeKeepAtMostAnEighthSpare) {
    std::vector<std::uint64_t> list;
    for (std::uint64_t i = 0; i < 300000; ++i) {
        MakeRoom(list, list.size() + 1);
        list.push_back(i);
        ASSERT_LE(list.capacity(), list.size() + list.size() / 8 + 64) << "item " << i;
    }
    EXPECT_EQ(list[123456], 123456u);
}

}  // namespace
