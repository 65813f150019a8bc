/*
 * Pins the colour arithmetic to known figures in three independent tests: the difference between
 * two Lab colours, the conversion from sRGB to Lab, and the way colours look to viewers with
 * simulated colour blindness. The first two compare tables of values within tight tolerances. The
 * last mixes exact figures with wide bounds, since part of what it checks is only that some pairs
 * come close together while others stay far apart.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "content/ColourCheck.h"

using namespace Content;

// The 34 pairs published with the CIEDE2000 implementation notes (Sharma, Wu
// and Dalal, 2005): hue wrap-around, the mean-hue branch, near-neutral colours.
TEST(ColourCheck, DeltaE2000MatchesThePublishedTestPairs) {
    struct Pair {
        Lab x, y;
        double expected;
    };
    // Pairs 9 to 12 differ only in the last digits of b, yet the result jumps from 7.1792 to
    // 7.2195. The two hues lie almost opposite each other, and the step from 0.0010 to 0.0011
    // takes their difference past 180 degrees, where the mean hue flips to the other side. Pairs
    // 13 to 15 do the same along the other axis. Rounding these inputs would lose the case they
    // are there for.
    const Pair pairs[] = {
        {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
        {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
        {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
        {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
        {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
        {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
        {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
        {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
        {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
        {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
        {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
        {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
        {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
        {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (std::size_t i = 0; i < std::size(pairs); ++i) {
        SCOPED_TRACE("pair " + std::to_string(i + 1));
        // Half a unit of the fourth decimal, the precision of the table: 2.04254 passes for 2.0425
        // and 2.0426 does not.
        EXPECT_NEAR(DeltaE2000(pairs[i].x, pairs[i].y), pairs[i].expected, 5e-5);
        // The difference must not depend on which colour comes first, so each pair is also run
        // swapped.
        EXPECT_NEAR(DeltaE2000(pairs[i].y, pairs[i].x), pairs[i].expected, 5e-5);
    }
}

TEST(ColourCheck, SrgbToLabUsesTheD65White) {
    struct Case {
        Srgb8 in;
        Lab expected;
    };
    // White must land on L 100, and white and the grey 119 must have a and b at 0. Measured
    // against another white point, both would take on a tint.
    const Case cases[] = {
        {{255, 255, 255}, {100, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{255, 0, 0}, {53.2408, 80.0925, 67.2032}},
        {{0, 255, 0}, {87.7347, -86.1827, 83.1793}},
        {{0, 0, 255}, {32.2970, 79.1875, -107.8602}},
        {{119, 119, 119}, {50.0344, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in.r) + "," + std::to_string(c.in.g) + "," + std::to_string(c.in.b));
        const Lab lab = SrgbToLab(c.in);
        // Wider than the four decimals of the table, which leaves room for differences in how the
        // conversion constants are rounded.
        EXPECT_NEAR(lab.L, c.expected.L, 2e-3);
        EXPECT_NEAR(lab.a, c.expected.a, 2e-3);
        EXPECT_NEAR(lab.b, c.expected.b, 2e-3);
    }
}

TEST(ColourCheck, SimulatedVisionsMixUpRedsAndGreensButKeepGreys) {
    for (ColourVision vision : kSimulatedVisions) {
        SCOPED_TRACE(VisionName(vision));
        // Every row of the matrices sums to 1: greys look the same.
        for (std::uint8_t v : {0, 60, 128, 200, 255}) {
            double seen[3];
            // Simulate fills the caller's array with three gamma-encoded channels from 0 to 1, not
            // bytes, so a grey of 128 is expected back as 128 / 255, about 0.502.
            Simulate(vision, {v, v, v}, seen);
            for (double channel : seen) EXPECT_NEAR(channel, v / 255.0, 2e-4);
        }
        // Blue against yellow survives both.
        EXPECT_GT(DeltaE2000Seen(vision, {40, 60, 220}, {230, 210, 40}), 60);
    }
    // A red and a green far apart to most viewers come close without green cones.
    EXPECT_GT(DeltaE2000(Srgb8{200, 40, 40}, Srgb8{90, 150, 40}), 60);
    // The same two colours that lie more than 60 apart above must fall below 7 here, which shows
    // that the simulation is applied before the difference is taken.
    EXPECT_LT(DeltaE2000Seen(ColourVision::Deuteranopia, {200, 40, 40}, {90, 150, 40}), 7);
    // Pure red through the protanopia matrix, in linear light: (0.152286, 0.114503, -0.003882 clamped to 0).
    double seen[3];
    // Full red is 1 in linear light too, so the result is the first column of the matrix, passed
    // through the sRGB curve.
    Simulate(ColourVision::Protanopia, {255, 0, 0}, seen);
    // Both values lie above the short linear part of the curve, so the power formula applies:
    // 0.152286 becomes about 0.427 and 0.114503 about 0.373.
    EXPECT_NEAR(seen[0], 1.055 * std::pow(0.152286, 1 / 2.4) - 0.055, 1e-6);
    EXPECT_NEAR(seen[1], 1.055 * std::pow(0.114503, 1 / 2.4) - 0.055, 1e-6);
    // Without the clamp, the linear part of the curve would turn -0.003882 into about -0.05.
    EXPECT_NEAR(seen[2], 0, 1e-9);
    // The pairs of the old palette that colour-blind players could not tell apart.
    EXPECT_NEAR(DeltaE2000Seen(ColourVision::Deuteranopia, {30, 110, 240}, {145, 60, 205}), 4.64, 0.01);
    // The narrow tolerance makes even a small change to a matrix or to the difference formula show
    // up here.
    EXPECT_NEAR(DeltaE2000Seen(ColourVision::Protanopia, {225, 40, 40}, {130, 80, 30}), 2.68, 0.01);
}
