/*
 * Bounds the finite points in x and z, then grows the requested cell size until the cell count
 * fits a budget tied to the number of points.
 */
#include "game/systems/GridCells.h"

#include <algorithm>
#include <limits>

namespace Ecs {

GridCells GridCells::Over(std::span<const Platform::Vec3> points, float cellSize) {
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minZ = minX, maxZ = -minX;
    GridCells out;
    for (const Platform::Vec3 p : points) {
        if (!IsFinite(p)) continue;
        minX = std::min(minX, double(p.x));
        maxX = std::max(maxX, double(p.x));
        minZ = std::min(minZ, double(p.z));
        maxZ = std::max(maxZ, double(p.z));
        ++out.placed;
    }
    // With no finite point the bounds are still infinite, so the default single cell is returned.
    if (out.placed == 0) return out;
    out.minX = float(minX);
    out.minZ = float(minZ);

    const double maxCells = 2.0 * double(out.placed) + 16;
    const double spanX = maxX - minX, spanZ = maxZ - minZ;
    double size = cellSize > 0 && std::isfinite(cellSize) ? double(cellSize) : 1.0;
    // For 100 points spread over 1000 by 1000 with cellSize 1, maxCells is 216 and size starts
    // near 68; 15 by 15 cells are too many, so one growth step leaves 12 by 12.
    size = std::max({size, spanX / maxCells, spanZ / maxCells, std::sqrt(spanX * spanZ / maxCells)});
    auto cells = [&](double span) { return std::floor(span / size) + 1; };
    while (cells(spanX) * cells(spanZ) > maxCells) size *= 1.25;
    // A cell too narrow for a float to count them stays one cell, which holds everything.
    const float inverse = float(1.0 / size);
    if (inverse > 0 && std::isfinite(inverse)) {
        out.columns = std::uint32_t(cells(spanX));
        out.rows = std::uint32_t(cells(spanZ));
        out.inverseCell = inverse;
    }
    return out;
}

}  // namespace Ecs
