/*
 * Sorts points by cell into one flat array, then answers reach searches by scanning only the cells
 * the reach touches. Build replaces the whole index, and the searches read the cell offsets, index
 * order and crowd runs it leaves behind. Search finds the exact first point, while
 * MayHaveEnemyNear tests no distance and gives a cheap maybe.
 */
#include "game/systems/combat/EngagementGrid.h"

namespace Ecs {

using Platform::Vec3;

void EngagementGrid::Build(std::span<const Vec3> points, std::span<const int> playerIds, float cellSize) {
    const std::size_t n = points.size();
    cells_ = GridCells::Over(points, cellSize);
    entries_.clear();

    // Counting sort by cell; points are taken in index order, so each cell's
    // entries come out in index order.
    const std::size_t cellCount = cells_.Count();
    cellStart_.assign(cellCount + 1, 0);
    cellOf_.assign(n, kNone);
    for (std::size_t i = 0; i < n; ++i) {
        if (!IsFinite(points[i])) continue;
        cellOf_[i] = cells_.Row(points[i].z) * cells_.columns + cells_.Column(points[i].x);
        ++cellStart_[cellOf_[i]];
    }
    // Turns counts into starts: counts 2, 0, 3 become 0, 2, 2 with a total of 5. The scatter moves
    // them to 2, 2, 5, and the shift after it restores 0, 2, 2, 5.
    std::uint32_t total = 0;
    for (std::size_t c = 0; c < cellCount; ++c) {
        const std::uint32_t inCell = cellStart_[c];
        cellStart_[c] = total;
        total += inCell;
    }
    cellStart_[cellCount] = total;
    // Over counted placed with the same finite test as the loop above, so the scatter fills these
    // entries exactly.
    entries_.resize(cells_.placed);
    for (std::size_t i = 0; i < n; ++i) {
        if (cellOf_[i] == kNone) continue;
        const Vec3 p = points[i];
        const int id = playerIds.empty() ? 0 : playerIds[i];
        entries_[cellStart_[cellOf_[i]]++] = Entry{p.x, p.y, p.z, id, std::uint32_t(i), 0};
    }
    // The scatter advanced each start to its cell's end, the next cell's start.
    for (std::size_t c = cellCount; c > 0; --c) cellStart_[c] = cellStart_[c - 1];
    cellStart_[0] = 0;

    for (std::size_t c = 0; c < cellCount; ++c) {
        const std::uint32_t begin = cellStart_[c], end = cellStart_[c + 1];
        // Walks backwards so the next entry's runEnd is already known: crowds 7, 7, 4 at entries 0
        // to 2 get 2, 2, 3.
        for (std::uint32_t k = end; k-- > begin;) {
            const bool sameAsNext = k + 1 < end && entries_[k + 1].playerId == entries_[k].playerId;
            entries_[k].runEnd = sameAsNext ? entries_[k + 1].runEnd : k + 1;
        }
    }
}

template <bool kSkipCrowd>
EngagementGrid::Hit EngagementGrid::Search(Vec3 at, float reach, int playerId) const {
    Hit best;
    CellRange range;
    if (!RangeOf(at, at, reach, range)) return best;
    // Cells are not visited in index order, so a hit at index 40 can still give way to index 12 in
    // a later cell. An empty best holds kNone, the largest value, which rules out no entry.
    for (std::uint32_t z = range.z0; z <= range.z1; ++z) {
        const std::uint32_t row = z * cells_.columns;
        for (std::uint32_t x = range.x0; x <= range.x1; ++x) {
            const std::uint32_t end = cellStart_[row + x + 1];
            for (std::uint32_t k = cellStart_[row + x]; k < end;) {
                const Entry& e = entries_[k];
                // Later entries of the cell come later in order than the best so far.
                if (e.index >= best.index) break;
                if constexpr (kSkipCrowd) {
                    if (e.playerId == playerId) {
                        k = e.runEnd;
                        continue;
                    }
                }
                const float d = EngagementDistance(Vec3(e.x, e.y, e.z), at);
                if (d < reach) {
                    best = Hit{e.index, d};
                    break;
                }
                ++k;
            }
        }
    }
    return best;
}

bool EngagementGrid::MayHaveEnemyNear(Vec3 lo, Vec3 hi, float reach, int playerId, std::uint32_t maxCells) const {
    CellRange range;
    if (!RangeOf(lo, hi, reach, range)) return false;
    // Widened to 64 bits before multiplying, so a large range cannot wrap to a small count.
    if (std::uint64_t(range.x1 - range.x0 + 1) * (range.z1 - range.z0 + 1) > maxCells) return true;
    for (std::uint32_t z = range.z0; z <= range.z1; ++z) {
        const std::uint32_t row = z * cells_.columns;
        // A row's cells lie side by side, and a run never reaches past its cell.
        const std::uint32_t end = cellStart_[row + range.x1 + 1];
        // Hops from run to run, reading one entry for each, since a run shares one playerId.
        for (std::uint32_t k = cellStart_[row + range.x0]; k < end; k = entries_[k].runEnd)
            if (entries_[k].playerId != playerId) return true;
    }
    return false;
}

// The header's inline callers need both forms, and the template's body is visible only here.
template EngagementGrid::Hit EngagementGrid::Search<false>(Vec3, float, int) const;
template EngagementGrid::Hit EngagementGrid::Search<true>(Vec3, float, int) const;

}  // namespace Ecs
