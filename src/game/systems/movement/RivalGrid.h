// Crowd leaders on a uniform grid over the ground plane (x, z) that follows
// them as they move, for the rivals' search for the nearest other crowd. It
// answers "which point is strictly nearest, the first in order of equally near
// ones", exactly as walking every point in order and keeping a strictly nearer
// one does, while looking only at the cells around the place asked about.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "game/systems/GridCells.h"
#include "platform/Math.h"

namespace Ecs {

class RivalGrid {
public:
    static constexpr std::uint32_t kNone = 0xffffffffu;

    struct Hit {
        std::uint32_t index = kNone;  // the point's place in the built list; kNone: none nearer than the limit
        float distance = 0;           // glm::distance(at, point), world units
    };

    // Indexes points[i] as i, each of the crowd playerIds[i]. A point that is
    // not finite is left out: no distance from it is below any limit. cellSize
    // (world units) is a wish: the grid coarsens it when the points spread
    // over far more cells than they fill.
    void Build(std::span<const Platform::Vec3> points, std::span<const int> playerIds, float cellSize);
    // Point `index` now stands at `to`, which may lie outside the built area.
    void Move(std::uint32_t index, Platform::Vec3 to);

    // Of the points of crowds other than playerId with glm::distance(at, point)
    // below limit, the nearest; of equally near ones the lowest index.
    Hit NearestOther(Platform::Vec3 at, float limit, int playerId) const;

    Platform::Vec3 Position(std::uint32_t index) const { return points_[index].at; }

private:
    struct Point {
        Platform::Vec3 at;
        int playerId = 0;
        std::uint32_t cell = kNone;                    // kNone: left out
        std::uint32_t next = kNone, previous = kNone;  // neighbours in the cell's list
    };

    void Link(std::uint32_t index);
    void Unlink(std::uint32_t index);
    void Grow(Platform::Vec3 p);

    // Points outside the covered area fall in the edge cells; the cells
    // between any two others are then still whole cells wide, which the search relies on.
    GridCells cells_;
    double cellSize_ = 1;
    double largest_ = 0;               // the largest |x| or |z| of any point placed, and of the grid's corner
    std::vector<std::uint32_t> head_;  // each cell's first point, or kNone
    std::vector<Point> points_;
};

}  // namespace Ecs
