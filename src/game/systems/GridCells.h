// The cells of a uniform grid over the ground plane (x, z) laid over a set of
// points: where it starts, how wide a cell is and how many there are. Shared by
// the grids that answer the crowds' and the units' searches.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "platform/Math.h"

namespace Ecs {

struct GridCells {
    float minX = 0, minZ = 0;  // the corner of cell (0, 0)
    float inverseCell = 1;     // cells per world unit
    std::uint32_t columns = 1, rows = 1;
    std::size_t placed = 0;  // the finite points the cells cover

    static bool IsFinite(Platform::Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

    // Covers every finite point. cellSize (world units) is a wish: a dense
    // cell array pays for every cell it clears, so the cells may not outnumber
    // the points by much, and widely spread points get coarser cells.
    static GridCells Over(std::span<const Platform::Vec3> points, float cellSize);

    std::size_t Count() const { return std::size_t(columns) * rows; }
    // Places outside the covered area fall in the edge cells; -inf and NaN in cell 0.
    std::uint32_t Column(float x) const { return Clamped((x - minX) * inverseCell, columns); }
    std::uint32_t Row(float z) const { return Clamped((z - minZ) * inverseCell, rows); }

private:
    static std::uint32_t Clamped(float cell, std::uint32_t count) {
        const float last = static_cast<float>(count - 1);
        cell = cell > 0 ? cell : 0;
        return static_cast<std::uint32_t>(cell < last ? cell : last);
    }
};

}  // namespace Ecs
