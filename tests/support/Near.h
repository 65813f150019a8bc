// "These two points are within a tolerance", with both points in the message.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/Math.h"

namespace TestSupport {

inline ::testing::AssertionResult Near(Platform::Vec3 actual, Platform::Vec3 expected, float tolerance = 1e-5f) {
    if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
    auto text = [](Platform::Vec3 v) {
        return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
    };
    return ::testing::AssertionFailure() << text(actual) << " is not within " << tolerance << " of " << text(expected);
}

}  // namespace TestSupport
