// Broad phase: which boxes may overlap, without testing every pair. Boxes are
// binned into cubic cells sized from the typical box that seeks partners (a
// trigger: two solids never make a contact), rebuilt on every call; a box much
// larger than a cell is tested against every other box instead.
//
// Use: Physics calls FindPairs once per step with every collider's box and
// which of them seek partners; it fills the candidate pairs, each once with
// first < second, sorted. Boxes that only may overlap are reported too: the
// caller runs the exact test (ContactGeometry.h) on each.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/physics/ContactGeometry.h"

namespace Platform {

class UniformGrid {
public:
    using Pair = std::pair<std::uint32_t, std::uint32_t>;  // indices into the boxes, first < second

    // Replaces `pairs` with every pair of boxes that overlap or touch and of
    // which at least one seeks partners (seeks[i] != 0), each once, sorted.
    // Boxes must be finite.
    void FindPairs(const std::vector<Aabb>& boxes, const std::vector<std::uint8_t>& seeks, std::vector<Pair>& pairs);

    float CellSize() const { return cellSize_; }

    struct CellCoord {
        std::int32_t x, y, z;
    };

private:
    struct Entry {
        std::uint64_t cell;
        std::uint32_t box;
    };

    void ChooseCellSize(const std::vector<Aabb>& boxes, const std::vector<std::uint8_t>& seeks);

    float cellSize_ = 1;
    std::vector<Entry> sorted_;               // by bucket, then box
    std::vector<std::uint32_t> bucketStart_;  // after the fill: where each bucket ends
    std::vector<std::uint32_t> oversized_;
    std::vector<std::uint8_t> isOversized_;
    std::vector<CellCoord> firstCells_;  // per box: the cell of its low corner
    std::vector<float> extents_;
};

}  // namespace Platform
