// A uniform grid over the ground plane (x, z) that answers "which point comes
// first in order among those strictly within this reach" with exactly the
// answer of walking every point in order, at the cost of a few cells.
// Rebuilt from flat positions every frame.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "game/systems/GridCells.h"
#include "platform/Math.h"

namespace Ecs {

// The one distance of engagement: Euclidean over all three axes, height
// included. It is symmetric bit for bit (a - b is exactly the negation of
// b - a), so which side a caller puts a point on never changes a result.
inline float EngagementDistance(Platform::Vec3 a, Platform::Vec3 b) { return glm::length(a - b); }

class EngagementGrid {
public:
    static constexpr std::uint32_t kNone = 0xffffffffu;

    struct Hit {
        std::uint32_t index = kNone;  // the point's place in the built list; kNone: nothing in reach
        float distance = 0;           // EngagementDistance(point, at), world units
    };

    // Indexes points[i] as i. A point that is not finite is left out: no reach
    // holds it, since its distance to anything is NaN or infinite. playerIds is
    // empty, or names each point's crowd. cellSize (world units) is a wish: the
    // grid coarsens it when the points spread over more cells than they fill.
    void Build(std::span<const Platform::Vec3> points, std::span<const int> playerIds, float cellSize);

    // The lowest index i with EngagementDistance(points[i], at) < reach.
    Hit FirstWithin(Platform::Vec3 at, float reach) const { return Search<false>(at, reach, 0); }
    // The same among the points whose crowd differs from playerId.
    Hit FirstEnemyWithin(Platform::Vec3 at, float reach, int playerId) const {
        return Search<true>(at, reach, playerId);
    }

    // False proves that no point of another crowd than playerId lies within
    // reach of any place in the box [lo, hi]; true means there may be one.
    // Answers true, unexamined, when the search would visit more than maxCells.
    bool MayHaveEnemyNear(Platform::Vec3 lo, Platform::Vec3 hi, float reach, int playerId,
                          std::uint32_t maxCells) const;

    // Calls visit(index) for every point that may lie within reach of at,
    // every point that does among them; the caller tests the distance.
    template <class Visit>
    void ForEachNear(Platform::Vec3 at, float reach, Visit&& visit) const {
        CellRange range;
        if (!RangeOf(at, at, reach, range)) return;
        for (std::uint32_t z = range.z0; z <= range.z1; ++z) {
            const std::uint32_t row = z * cells_.columns;
            const std::uint32_t end = cellStart_[row + range.x1 + 1];
            for (std::uint32_t k = cellStart_[row + range.x0]; k < end; ++k) visit(entries_[k].index);
        }
    }

    // Calls visit(index, point, playerId) for every point built in, a cell at
    // a time, in memory order: searches made in this order from the points
    // themselves find their cells' entries still in the cache.
    template <class Visit>
    void ForEachInCellOrder(Visit&& visit) const {
        for (const Entry& e : entries_) visit(e.index, Platform::Vec3(e.x, e.y, e.z), e.playerId);
    }

    bool Empty() const { return entries_.empty(); }

private:
    // Entries of a cell are in index order, so a cell's scan ends at its first
    // match. runEnd skips the rest of a run of one crowd at once: a unit's own
    // crowd mates fill most of the cells around it.
    struct Entry {
        float x, y, z;
        int playerId;
        std::uint32_t index;
        std::uint32_t runEnd;  // first entry of the cell after this one's run of equal playerId
    };

    struct CellRange {
        std::uint32_t x0, x1, z0, z1;  // inclusive
    };

    // The cells a search visits must hold every point whose computed distance
    // is below the reach. With correct rounding, sqrt(dx * dx) gives |dx| back
    // and the other squares only add, so such a point has |dx| below the reach,
    // unless dx * dx underflows and loses digits (|dx| < 2^-63). The widened
    // reach covers that case with room to spare, and because rounding and the
    // cell mapping are monotone, at - wide <= x <= at + wide puts x's cell in range.
    static constexpr float kReachSlack = 1.000001f;  // 1 + 2^-20 once rounded
    static constexpr float kReachFloor = 1e-18f;     // above 2^-63

    static bool IsFinite(Platform::Vec3 p) { return GridCells::IsFinite(p); }

    template <bool kSkipCrowd>
    Hit Search(Platform::Vec3 at, float reach, int playerId) const;

    // The cells that hold every point within reach of a place in the box
    // [lo, hi]; false when no point can be.
    bool RangeOf(Platform::Vec3 lo, Platform::Vec3 hi, float reach, CellRange& range) const {
        // No distance is below a reach of 0 or less (or NaN), and none is
        // finite from a point that is not.
        if (!(reach > 0) || entries_.empty() || !IsFinite(lo) || !IsFinite(hi)) return false;
        const float wide = reach * kReachSlack + kReachFloor;
        range = {cells_.Column(lo.x - wide), cells_.Column(hi.x + wide), cells_.Row(lo.z - wide),
                 cells_.Row(hi.z + wide)};
        return true;
    }
    GridCells cells_;
    std::vector<std::uint32_t> cellStart_;  // cells_.Count() + 1 offsets into entries_
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> cellOf_;  // scratch: each point's cell, kNone when left out
};

}  // namespace Ecs
