#include "platform/physics/UniformGrid.h"

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// Cell coordinates are packed into 21 bits each; coordinates beyond the range
// share the outermost cells, which costs speed but never a pair.
constexpr float kCellLimit = 1 << 20;
// A box spanning more cells than this (8 along each axis) would flood the bins.
constexpr std::uint64_t kMaxCellsPerBox = 512;

// Cells are centred on whole multiples of the cell size, so that things standing
// on the ground (y = 0) do not straddle a layer of cells.
std::int32_t CellIndex(float v, float inverseCell) {
    return static_cast<std::int32_t>(std::clamp(std::floor(v * inverseCell + 0.5f), -kCellLimit, kCellLimit - 1));
}

UniformGrid::CellCoord CellOf(Vec3 p, float inverseCell) {
    return {CellIndex(p.x, inverseCell), CellIndex(p.y, inverseCell), CellIndex(p.z, inverseCell)};
}

std::uint64_t Pack(std::int32_t x, std::int32_t y, std::int32_t z) {
    constexpr std::int64_t bias = 1 << 20;
    return (static_cast<std::uint64_t>(x + bias) << 42) | (static_cast<std::uint64_t>(y + bias) << 21) |
           static_cast<std::uint64_t>(z + bias);
}

// Scatters cells over the buckets; which cells share a bucket only costs time.
std::uint32_t BucketOf(std::uint64_t cell, int bucketBits) {
    return static_cast<std::uint32_t>((cell * 0x9E3779B97F4A7C15ull) >> (64 - bucketBits));
}

bool BoxesTouch(const Aabb& p, const Aabb& q) {
    return p.min.x <= q.max.x && q.min.x <= p.max.x && p.min.y <= q.max.y && q.min.y <= p.max.y && p.min.z <= q.max.z &&
           q.min.z <= p.max.z;
}

}  // namespace

void UniformGrid::ChooseCellSize(const std::vector<Aabb>& boxes, const std::vector<std::uint8_t>& seeks) {
    // Every pair has a seeker in it, so cells the size of the median seeker let
    // a typical seeker meet all its partners in one to eight cells; boxes much
    // smaller than that cost one entry each.
    const bool anySeeks = std::any_of(seeks.begin(), seeks.end(), [](std::uint8_t v) { return v != 0; });
    extents_.clear();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (anySeeks && !seeks[i]) continue;
        const Vec3 size = boxes[i].max - boxes[i].min;
        extents_.push_back(std::max({size.x, size.y, size.z}));
    }
    cellSize_ = 1;
    if (extents_.empty()) return;
    auto middle = extents_.begin() + static_cast<std::ptrdiff_t>(extents_.size() / 2);
    std::nth_element(extents_.begin(), middle, extents_.end());
    if (std::isfinite(*middle) && *middle > 0) cellSize_ = *middle;
}

void UniformGrid::FindPairs(const std::vector<Aabb>& boxes, const std::vector<std::uint8_t>& seeks,
                            std::vector<Pair>& pairs) {
    pairs.clear();
    oversized_.clear();
    ChooseCellSize(boxes, seeks);
    const float inverseCell = 1.0f / cellSize_;

    // Each box's cells are walked three times (count, bucket sizes, fill)
    // rather than kept in a list of their own: at tens of thousands of boxes
    // the list was megabytes, and the cells are cheap to find again.
    firstCells_.resize(boxes.size());
    isOversized_.assign(boxes.size(), 0);
    std::size_t entries = 0;
    for (std::uint32_t i = 0; i < boxes.size(); ++i) {
        const CellCoord lo = CellOf(boxes[i].min, inverseCell);
        const CellCoord hi = CellOf(boxes[i].max, inverseCell);
        firstCells_[i] = lo;
        const std::uint64_t cells =
            std::uint64_t(hi.x - lo.x + 1) * std::uint64_t(hi.y - lo.y + 1) * std::uint64_t(hi.z - lo.z + 1);
        if (cells > kMaxCellsPerBox) {
            oversized_.push_back(i);
            isOversized_[i] = 1;
            continue;
        }
        entries += cells;
    }
    const auto forEachCell = [&](auto&& fn) {
        for (std::uint32_t i = 0; i < boxes.size(); ++i) {
            if (isOversized_[i]) continue;
            const CellCoord lo = firstCells_[i];
            const CellCoord hi = CellOf(boxes[i].max, inverseCell);
            for (std::int32_t x = lo.x; x <= hi.x; ++x)
                for (std::int32_t y = lo.y; y <= hi.y; ++y)
                    for (std::int32_t z = lo.z; z <= hi.z; ++z) fn(Entry{Pack(x, y, z), i});
        }
    };

    auto report = [&](std::uint32_t i, std::uint32_t j) { pairs.emplace_back(std::min(i, j), std::max(i, j)); };

    // Counting sort into about one bucket per entry: linear, and each bucket
    // keeps its entries in box order. Filling moves each bucket's start to the
    // next one's, so bucket b then spans [end of b - 1, end of b).
    int bucketBits = 4;
    while ((std::size_t{1} << bucketBits) < entries) ++bucketBits;
    const std::size_t buckets = std::size_t{1} << bucketBits;
    bucketStart_.assign(buckets + 1, 0);
    forEachCell([&](const Entry& e) { ++bucketStart_[BucketOf(e.cell, bucketBits) + 1]; });
    for (std::size_t b = 0; b < buckets; ++b) bucketStart_[b + 1] += bucketStart_[b];
    sorted_.resize(entries);
    forEachCell([&](const Entry& e) { sorted_[bucketStart_[BucketOf(e.cell, bucketBits)]++] = e; });

    for (std::size_t b = 0; b < buckets; ++b) {
        const std::uint32_t begin = b == 0 ? 0 : bucketStart_[b - 1];
        const std::uint32_t end = bucketStart_[b];
        for (std::uint32_t m = begin; m < end; ++m) {
            const std::uint32_t i = sorted_[m].box;
            if (!seeks[i]) continue;
            const std::uint64_t cell = sorted_[m].cell;
            for (std::uint32_t n = begin; n < end; ++n) {
                const std::uint32_t j = sorted_[n].box;
                // Two seekers meet from the lower one's side.
                if (sorted_[n].cell != cell || j == i || (seeks[j] && j < i)) continue;
                if (!BoxesTouch(boxes[i], boxes[j])) continue;
                // Two touching boxes share every cell of their overlap; only the
                // cell holding the overlap's low corner reports them, so each
                // pair comes out once without a set of pairs seen.
                const CellCoord& ci = firstCells_[i];
                const CellCoord& cj = firstCells_[j];
                if (Pack(std::max(ci.x, cj.x), std::max(ci.y, cj.y), std::max(ci.z, cj.z)) != cell) continue;
                report(i, j);
            }
        }
    }

    for (std::uint32_t i : oversized_)
        for (std::uint32_t j = 0; j < boxes.size(); ++j) {
            if (j == i || (!seeks[i] && !seeks[j])) continue;
            if (isOversized_[j] && j < i) continue;  // an oversized pair is tested from its lower box
            if (BoxesTouch(boxes[i], boxes[j])) report(i, j);
        }

    std::sort(pairs.begin(), pairs.end());
}

}  // namespace Platform
