/*
 * Tests the seeded generator that levels depend on. Integer ranges leave out their upper end while
 * float ranges include both, and the same seed must repeat the same sequence. Conversion from raw
 * bits and interpolation are also checked directly, since random draws would hardly ever hit the
 * exact ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

#include "platform/Random.h"

using Platform::Random;

TEST(Random, IntegerDrawsNeverReachTheUpperBound) {
    struct Case {
        int min, max;
    };
    // {3, 3} and {7, 2} are empty ranges and must give 3 and 7. The last pair is wider than an int
    // can express, so computing max - min as int would overflow.
    const Case cases[] = {{0, 1}, {0, 3}, {-5, 5}, {3, 3}, {7, 2}, {INT_MIN, INT_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        Random r(11);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            int v = r.Range(c.min, c.max);
            if (c.max <= c.min) {
                ASSERT_EQ(v, c.min);  // an empty range gives its lower end
                continue;
            }
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        // Widened to long long for the same reason. Only ranges of up to ten values are checked
        // for completeness; -5 to 5 has ten, from -5 to 4.
        if (c.max > c.min && static_cast<long long>(c.max) - c.min <= 10) {
            EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.max - c.min));  // every value turns up
        }
    }
}

TEST(Random, FloatDrawsIncludeBothEnds) {
    EXPECT_EQ(Random::ToUnit(0), 0.0f);
    EXPECT_EQ(Random::ToUnit(0xffffffffu), 1.0f);
    EXPECT_LT(Random::ToUnit(0x7fffffffu), Random::ToUnit(0x80000000u));
    struct Case {
        float min, max;
    };
    for (Case c : {Case{0.3f, 0.8f}, Case{-4, 4}, Case{0.5f, 0.5000001f}, Case{-1e6f, 3.3f}}) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        EXPECT_EQ(Random::Lerp(c.min, c.max, 0.0f), c.min);
        // The end must be exact. With floats, min + (max - min) * 1 would not do for -1e6 and 3.3:
        // the difference rounds to 1000003.3125, which gives 3.3125.
        EXPECT_EQ(Random::Lerp(c.min, c.max, 1.0f), c.max);
        Random r(5);
        for (int i = 0; i < 1000; ++i) {
            float v = r.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LE(v, c.max);
        }
    }
    Random r(5);
    EXPECT_EQ(r.Range(2.0f, 2.0f), 2.0f);
}

TEST(Random, SameSeedSameSequence) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        auto x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        differs |= x != c.NextU32();
    }
    EXPECT_TRUE(differs);
    // Pinned values: a change of algorithm would silently change every seeded level.
    Random pinned(1);
    EXPECT_EQ(pinned.NextU32(), 2415000151u);
    // This draw continues from the state left by the one above, so the two checks must stay in
    // this order.
    EXPECT_EQ(pinned.Range(0, 1000), 258);
}
