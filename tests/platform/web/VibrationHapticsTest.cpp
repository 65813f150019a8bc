/*
 * Checks the vibration rhythms, lists of milliseconds that alternate vibration and pause, and the
 * player that hands them to a callback.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <vector>

#include "platform/web/VibrationHaptics.h"

using Platform::HapticPattern;

namespace {

// Listed by hand, so a new pattern is checked only once it is added here.
const HapticPattern kPatterns[] = {HapticPattern::Selection, HapticPattern::Success, HapticPattern::Failure,
                                   HapticPattern::MediumImpact, HapticPattern::Vibrate};

TEST(VibrationHaptics, EachPatternIsShortAndItsOwn) {
    std::set<std::vector<int>> seen;
    for (HapticPattern pattern : kPatterns) {
        SCOPED_TRACE(Platform::HapticPatternName(pattern));
        const std::vector<int> rhythm = Platform::VibrationPattern(pattern);
        ASSERT_FALSE(rhythm.empty());
        // An odd count such as three reads as vibration, pause, vibration; an even one would end
        // on a pause.
        EXPECT_EQ(rhythm.size() % 2, 1u) << "starts and ends with vibration";
        for (int ms : rhythm) EXPECT_GT(ms, 0);
        EXPECT_LE(std::accumulate(rhythm.begin(), rhythm.end(), 0), 300) << "milliseconds in all";
        EXPECT_TRUE(seen.insert(rhythm).second) << "shared with another pattern";
    }
    EXPECT_LE(Platform::VibrationPattern(HapticPattern::Selection)[0],
              Platform::VibrationPattern(HapticPattern::MediumImpact)[0])
        << "a recruit's tick is lighter than an impact";
}

TEST(VibrationHaptics, PlaysThePatternsRhythmAndNothingForAnUnknownOne) {
    std::vector<std::vector<int>> played;
    Platform::VibrationHaptics haptics([&](const std::vector<int>& rhythm) { played.push_back(rhythm); });
    haptics.Play(HapticPattern::Failure);
    haptics.Play(HapticPattern::Selection);
    // 99 is no named pattern, so the callback must not run and the count below stays at two.
    haptics.Play(static_cast<HapticPattern>(99));
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0], Platform::VibrationPattern(HapticPattern::Failure));
    EXPECT_EQ(played[1], Platform::VibrationPattern(HapticPattern::Selection));

    // Without a callback, playing must do nothing rather than throw.
    Platform::VibrationHaptics silent({});
    EXPECT_NO_THROW(silent.Play(HapticPattern::Success));
}

}  // namespace
