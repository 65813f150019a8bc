// Two frames compared field by field, bit for bit: what the frame builder's
// two ways of finding the scene's objects must agree on.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "platform/render/DrawList.h"

namespace Platform::Render {

template <class T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Every field of two frames, bit for bit.
inline void ExpectSameFrame(const DrawList& a, const DrawList& b) {
    ASSERT_EQ(a.hasCamera, b.hasCamera);
    EXPECT_TRUE(SameBytes(a.view, b.view) && SameBytes(a.projection, b.projection) && SameBytes(a.eye, b.eye));
    ASSERT_EQ(a.batches.size(), b.batches.size());
    for (std::size_t i = 0; i < a.batches.size(); ++i) {
        EXPECT_EQ(a.batches[i].shape, b.batches[i].shape);
        EXPECT_EQ(a.batches[i].winding, b.batches[i].winding);
        EXPECT_EQ(a.batches[i].first, b.batches[i].first);
        EXPECT_EQ(a.batches[i].count, b.batches[i].count);
    }
    const auto same = [](const auto& x, const auto& y) {
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
    };
    EXPECT_TRUE(same(a.instances, b.instances)) << a.instances.size() << " against " << b.instances.size();
    EXPECT_TRUE(same(a.lines, b.lines)) << a.lines.size() << " against " << b.lines.size();
    EXPECT_TRUE(same(a.shadows, b.shadows)) << a.shadows.size() << " against " << b.shadows.size();
    EXPECT_TRUE(same(a.particles, b.particles)) << a.particles.size() << " against " << b.particles.size();
    EXPECT_TRUE(same(a.ui, b.ui)) << a.ui.size() << " against " << b.ui.size();
}

}  // namespace Platform::Render
