#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/Handles.h"
#include "platform/scene/ShortList.h"

using namespace Platform;

namespace {

struct Case {
    const char* name;
    unsigned seed;
    int steps;
    int maxSize;  // the list is kept around this size, so it crosses the inline item both ways
};

// What the list holds, read back as plain values.
int ValueOf(const ObjectRef& r) { return static_cast<int>(r.index); }
int ValueOf(const std::unique_ptr<int>& p) { return p ? *p : -1; }
template <class List>
std::vector<int> Values(const List& list) {
    std::vector<int> out;
    for (const auto& item : list) out.push_back(ValueOf(item));
    return out;
}
ObjectRef Item(ShortList<ObjectRef>*, int v) { return ObjectRef{static_cast<std::uint32_t>(v), 1}; }
std::unique_ptr<int> Item(ShortList<std::unique_ptr<int>>*, int v) { return std::make_unique<int>(v); }

// Random pushes, erases (one, a range, by the remove idiom), reserves, clears,
// moves into and out of other lists, pushes of an item of the list itself,
// against a std::vector of the same values. Under the sanitizers an item
// leaked, freed twice or read after its room moved fails too.
template <class List>
void RunAgainstVector(const Case& c) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(c.seed);
    auto roll = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    List list;
    std::vector<int> model;
    int next = 1;
    for (int step = 0; step < c.steps; ++step) {
        const int action = roll(20);
        const bool grow = static_cast<int>(model.size()) < c.maxSize && roll(3) != 0;
        if (action < 8 && (grow || model.empty())) {
            list.push_back(Item(static_cast<List*>(nullptr), next));
            model.push_back(next++);
        } else if (action < 10 && !model.empty()) {
            const int pick = roll(static_cast<int>(model.size()));
            list.erase(list.begin() + pick);
            model.erase(model.begin() + pick);
        } else if (action < 12 && !model.empty()) {
            const int first = roll(static_cast<int>(model.size()) + 1);
            const int last = first + roll(static_cast<int>(model.size()) - first + 1);
            const auto at = list.erase(list.begin() + first, list.begin() + last);
            EXPECT_EQ(at - list.begin(), first) << "step " << step;
            model.erase(model.begin() + first, model.begin() + last);
        } else if (action < 13) {
            const std::size_t n = static_cast<std::size_t>(roll(c.maxSize + 2));
            list.reserve(n);
            EXPECT_GE(list.capacity(), n) << "step " << step;
        } else if (action < 14 && roll(4) == 0) {
            list.clear();
            model.clear();
        } else if (action < 16) {  // moved away and back, through a list that held something
            List other;
            other.push_back(Item(static_cast<List*>(nullptr), -7));
            other = std::move(list);
            EXPECT_TRUE(list.empty()) << "step " << step;
            List back(std::move(other));
            EXPECT_TRUE(other.empty()) << "step " << step;
            list = std::move(back);
            list = std::move(list);  // onto itself: unchanged
        } else if (action < 17 && !model.empty()) {
            if constexpr (std::is_same_v<List, ShortList<ObjectRef>>) {
                // An item of the list itself, pushed as the list grows.
                const int pick = roll(static_cast<int>(model.size()));
                list.push_back(list[static_cast<std::size_t>(pick)]);
                model.push_back(model[static_cast<std::size_t>(pick)]);
            }
        } else if (action < 18 && !model.empty()) {  // the remove idiom over a value
            const int value = model[static_cast<std::size_t>(roll(static_cast<int>(model.size())))];
            if constexpr (std::is_same_v<List, ShortList<ObjectRef>>) {
                const ObjectRef gone{static_cast<std::uint32_t>(value), 1};
                list.erase(std::remove(list.begin(), list.end(), gone), list.end());
                std::erase(model, value);
            }
        } else if (!model.empty()) {  // written through [] and back()
            const int pick = roll(static_cast<int>(model.size()));
            list[static_cast<std::size_t>(pick)] = Item(static_cast<List*>(nullptr), next);
            model[static_cast<std::size_t>(pick)] = next++;
            list.back() = Item(static_cast<List*>(nullptr), next);
            model.back() = next++;
        }
        ASSERT_EQ(Values(list), model) << "step " << step;
        ASSERT_EQ(list.size(), model.size()) << "step " << step;
        ASSERT_EQ(list.empty(), model.empty()) << "step " << step;
        ASSERT_GE(list.capacity(), list.size()) << "step " << step;
        std::vector<int> reversed;
        for (auto it = list.rbegin(); it != list.rend(); ++it) reversed.push_back(ValueOf(*it));
        ASSERT_EQ(reversed, std::vector<int>(model.rbegin(), model.rend())) << "step " << step;
    }
}

const Case kCases[] = {
    {"empty or one item, mostly", 1, 3000, 2},
    {"a few items", 2, 3000, 5},
    {"grown past many doublings", 3, 4000, 40},
    {"heavy churn near one item", 4, 6000, 1},
    {"past 127 items, where the room doubles", 5, 3000, 300},
};

TEST(ShortList, RandomChangesHoldWhatAVectorHolds) {
    for (const Case& c : kCases) {
        RunAgainstVector<ShortList<ObjectRef>>(c);
        RunAgainstVector<ShortList<std::unique_ptr<int>>>(c);
    }
}

TEST(ShortList, KeepsOneItemInsideAndIsSmallerThanAVector) {
    static_assert(sizeof(ShortList<ObjectRef>) == 12 && alignof(ShortList<ObjectRef>) == 4);
    static_assert(sizeof(ShortList<std::unique_ptr<int>>) <= 16);
    ShortList<ObjectRef> list;
    list.push_back(ObjectRef{5, 1});
    const auto* inside = reinterpret_cast<const unsigned char*>(&list);
    const auto* item = reinterpret_cast<const unsigned char*>(list.data());
    EXPECT_TRUE(item >= inside && item < inside + sizeof(list)) << "one item needs no heap node";
    list.push_back(ObjectRef{6, 1});
    EXPECT_EQ(Values(list), (std::vector<int>{5, 6}));

    // More than it can count is refused, and what it held is kept.
    EXPECT_THROW(list.reserve(ShortList<ObjectRef>::kMaxSize + 1), std::length_error);
    EXPECT_EQ(Values(list), (std::vector<int>{5, 6}));
}

}  // namespace
