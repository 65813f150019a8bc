#include "game/systems/combat/EngagementGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Ecs {

using Platform::Vec3;

void EngagementGrid::Build(std::span<const Vec3> points, std::span<const int> playerIds, float cellSize) {
    const std::size_t n = points.size();
    cellOf_.assign(n, kNone);
    entries_.clear();

    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minZ = minX, maxZ = -minX;
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 p = points[i];
        if (!IsFinite(p)) continue;
        minX = std::min(minX, double(p.x));
        maxX = std::max(maxX, double(p.x));
        minZ = std::min(minZ, double(p.z));
        maxZ = std::max(maxZ, double(p.z));
        cellOf_[i] = 0;
        ++count;
    }
    columns_ = rows_ = 1;
    minX_ = count ? float(minX) : 0;
    minZ_ = count ? float(minZ) : 0;
    inverseCell_ = 1;

    if (count > 0) {
        // A dense cell array pays for every cell it clears, so the cells may not
        // outnumber the points by much; widely spread points get coarser cells.
        const double maxCells = 2.0 * double(count) + 16;
        const double spanX = maxX - minX, spanZ = maxZ - minZ;
        double size = cellSize > 0 && std::isfinite(cellSize) ? double(cellSize) : 1.0;
        size = std::max({size, spanX / maxCells, spanZ / maxCells, std::sqrt(spanX * spanZ / maxCells)});
        auto cells = [&](double span) { return std::floor(span / size) + 1; };
        while (cells(spanX) * cells(spanZ) > maxCells) size *= 1.25;
        const float inverse = float(1.0 / size);
        if (inverse > 0) {
            columns_ = std::uint32_t(cells(spanX));
            rows_ = std::uint32_t(cells(spanZ));
            inverseCell_ = inverse;
        }
    }

    // Counting sort by cell; points are taken in index order, so each cell's
    // entries come out in index order.
    const std::size_t cellCount = std::size_t(columns_) * rows_;
    cellStart_.assign(cellCount + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (cellOf_[i] == kNone) continue;
        cellOf_[i] = CellZ(points[i].z) * columns_ + CellX(points[i].x);
        ++cellStart_[cellOf_[i]];
    }
    std::uint32_t total = 0;
    for (std::size_t c = 0; c < cellCount; ++c) {
        const std::uint32_t inCell = cellStart_[c];
        cellStart_[c] = total;
        total += inCell;
    }
    cellStart_[cellCount] = total;
    entries_.resize(count);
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
    for (std::uint32_t z = range.z0; z <= range.z1; ++z) {
        const std::uint32_t row = z * columns_;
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
    if (std::uint64_t(range.x1 - range.x0 + 1) * (range.z1 - range.z0 + 1) > maxCells) return true;
    for (std::uint32_t z = range.z0; z <= range.z1; ++z) {
        const std::uint32_t row = z * columns_;
        // A row's cells lie side by side, and a run never reaches past its cell.
        const std::uint32_t end = cellStart_[row + range.x1 + 1];
        for (std::uint32_t k = cellStart_[row + range.x0]; k < end; k = entries_[k].runEnd)
            if (entries_[k].playerId != playerId) return true;
    }
    return false;
}

template EngagementGrid::Hit EngagementGrid::Search<false>(Vec3, float, int) const;
template EngagementGrid::Hit EngagementGrid::Search<true>(Vec3, float, int) const;

}  // namespace Ecs
