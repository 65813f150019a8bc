// Crowd leaders on a uniform grid over the ground plane (x, z) that follows
// them as they move, for the rivals' search for the nearest other crowd. It
// answers "which point is strictly nearest, the first in order of equally near
// ones", exactly as walking every point in order and keeping a strictly nearer
// one does, while looking only at the cells around the place asked about.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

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

    static bool IsFinite(Platform::Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
    // Points outside the built area fall in the edge cells; the cells between
    // any two others are then still whole cells wide, which the search relies on.
    std::uint32_t Column(float x) const { return Clamped((x - minX_) * inverseCell_, columns_); }
    std::uint32_t Row(float z) const { return Clamped((z - minZ_) * inverseCell_, rows_); }
    static std::uint32_t Clamped(float cell, std::uint32_t count) {
        const float last = static_cast<float>(count - 1);
        cell = cell > 0 ? cell : 0;  // NaN gives 0
        return static_cast<std::uint32_t>(cell < last ? cell : last);
    }
    void Link(std::uint32_t index);
    void Unlink(std::uint32_t index);
    void Grow(Platform::Vec3 p);

    float minX_ = 0, minZ_ = 0;
    float inverseCell_ = 1;  // cells per world unit
    double cellSize_ = 1;
    double largest_ = 0;  // the largest |x| or |z| of any point placed, and of the grid's corner
    std::uint32_t columns_ = 1, rows_ = 1;
    std::vector<std::uint32_t> head_;  // each cell's first point, or kNone
    std::vector<Point> points_;
};

}  // namespace Ecs
