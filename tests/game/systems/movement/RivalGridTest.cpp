/*
 * Checks RivalGrid against a plain walk over the same points, on 1500 seeded random layouts with
 * 40 queries each. A layout is built once, then points are moved now and then in both the vector
 * and the grid, and each query must give the same index and the same distance from both. The
 * generated places favour hard cases: duplicates, equal distances, far-off points and values that
 * are not finite. Failures are repeatable, as the seed is in the trace.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "game/systems/movement/RivalGrid.h"
#include "platform/Random.h"

using namespace Platform;
using Ecs::RivalGrid;

namespace {

// The upper end of Range is exclusive, so the index stays within the list.
float Pick(Random& r, std::initializer_list<float> choices) { return choices.begin()[r.Range(0, int(choices.size()))]; }
bool Chance(Random& r, int inN) { return r.Range(0, inN) == 0; }

// The walk the grid stands in for: every point in order, a strictly nearer one kept.
RivalGrid::Hit NearestByWalking(const std::vector<Vec3>& points, const std::vector<int>& ids, Vec3 at, float limit,
                                int playerId) {
    // Returned untouched when no point qualifies, which the test recognizes by the index kNone.
    RivalGrid::Hit best;
    float nearest = limit;
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        if (ids[i] == playerId) continue;
        const float d = glm::distance(at, points[i]);
        // Being strict settles three cases the grid must match: of equally near points the earlier
        // stays, a point exactly at the limit is not found, and a NaN distance compares false and
        // is never chosen.
        if (d < nearest) {
            best = {i, d};
            nearest = d;
        }
    }
    return best;
}

// A place on the lattice near the others, on one of them, or far off, now and
// then not finite.
Vec3 Somewhere(Random& r, const std::vector<Vec3>& points, float step, float spread) {
    // With a step of 0.5, 1.3 becomes round(2.6) * 0.5 = 1.5, so that distances often coincide
    // exactly. A step of 0 leaves the value as it is and avoids the division.
    auto onLattice = [&](float v) { return step > 0 ? std::round(v / step) * step : v; };
    switch (r.Range(0, 10)) {
        // Cases that need an existing point fall back to the ordinary place at the end while the
        // list is empty.
        case 0:
            if (!points.empty()) return points[std::size_t(r.Range(0, int(points.size())))];
            break;
        case 1: {
            // As far from a point as another is, along another axis: equal distances.
            if (points.empty()) break;
            const Vec3 p = points[std::size_t(r.Range(0, int(points.size())))];
            const float d = onLattice(r.Range(0.0f, 4.0f));
            return Chance(r, 2) ? p + Vec3(Chance(r, 2) ? d : -d, 0, 0) : p + Vec3(0, 0, Chance(r, 2) ? d : -d);
        }
        case 2:
            if (Chance(r, 4)) return Vec3(std::numeric_limits<float>::quiet_NaN(), 0, 0);
            if (Chance(r, 3)) return Vec3(std::numeric_limits<float>::infinity(), 0, 1);
            return Vec3(onLattice(r.Range(-1.0f, 1.0f)) + Pick(r, {1e4f, -300, 1e7f}), 0, 0);
        default: break;
    }
    return Vec3(onLattice(r.Range(-spread, spread)), Chance(r, 4) ? onLattice(r.Range(-2.0f, 2.0f)) : 0,
                onLattice(r.Range(-spread, spread)));
}

TEST(RivalGrid, FindsWhatTheWalkOverEveryPointFindsAsThePointsMove) {
    RivalGrid grid;  // one for every layout: storage left from a bigger one must not leak into a smaller one
    int found = 0, none = 0, ties = 0;
    for (std::uint64_t seed = 1; seed <= 1500; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random r(seed);
        const float step = Pick(r, {0.25f, 0.5f, 1.0f, 0.0f});
        const float spread = Pick(r, {1.0f, 5.0f, 30.0f, 150.0f});
        std::vector<Vec3> points;
        std::vector<int> ids;
        // Zero is among the possible counts, so empty grids are built and queried as well.
        for (int n = r.Range(0, 60); n > 0; --n) {
            points.push_back(Somewhere(r, points, step, spread));
            ids.push_back(r.Range(0, 6));
        }
        // The last argument also takes zero, negative, tiny and huge values; the answers must not
        // depend on it.
        grid.Build(points, ids, Pick(r, {4, 4, 0.5f, step, 0, -1, 1e-4f, 1e-25f, 1e6f}));

        for (int k = 0; k < 40; ++k) {
            if (!points.empty() && Chance(r, 2)) {
                const auto moved = std::uint32_t(r.Range(0, int(points.size())));
                points[moved] = Chance(r, 3) ? points[moved] + Vec3(r.Range(-0.2f, 0.2f), 0, r.Range(-0.2f, 0.2f))
                                             : Somewhere(r, points, step, 2 * spread);
                // The vector and the grid have to change together, because the walk reads the
                // vector.
                grid.Move(moved, points[moved]);
            }
            const Vec3 at = Somewhere(r, points, step, spread);
            // A limit of 0 or below can match nothing, while an infinite one leaves the search
            // unbounded.
            float limit = Pick(r, {100, 100, 3, 0.5f, 0, -1, std::numeric_limits<float>::infinity()});
            if (!points.empty() && Chance(r, 4))
                limit = glm::distance(at, points[std::size_t(r.Range(0, int(points.size())))]);
            // Points have ids 0 to 5, so a query with 6 excludes none of them.
            const int id = r.Range(0, 7);

            const RivalGrid::Hit walked = NearestByWalking(points, ids, at, limit, id);
            const RivalGrid::Hit hit = grid.NearestOther(at, limit, id);
            ASSERT_EQ(hit.index, walked.index)
                << "query " << k << " at " << at.x << " " << at.y << " " << at.z << " limit " << limit << " id " << id;
            if (walked.index == RivalGrid::kNone) {
                ++none;
                continue;
            }
            // Compared without tolerance: the grid has to arrive at the very same float as the
            // walk.
            ASSERT_EQ(hit.distance, walked.distance);
            ASSERT_EQ(grid.Position(hit.index), points[hit.index]);
            ++found;
            for (std::uint32_t i = walked.index + 1; i < points.size(); ++i)
                ties += ids[i] != id && glm::distance(at, points[i]) == walked.distance;
        }
    }
    // These floors keep the test from passing emptily, should the generator stop producing hits,
    // misses or ties among its 60000 queries.
    EXPECT_GE(found, 5000);
    EXPECT_GE(none, 1000);
    // Equally near points later in order, which the grid had to pass over.
    EXPECT_GE(ties, 200);
}

}  // namespace
