#include "game/systems/movement/RivalGrid.h"

#include <algorithm>
#include <cmath>

namespace Ecs {

using Platform::Vec3;

namespace {

constexpr double kUnderflowFloor = 1e-18;  // world units, above 2^-63

}  // namespace

void RivalGrid::Build(std::span<const Vec3> points, std::span<const int> playerIds, float cellSize) {
    const std::size_t n = points.size();
    cells_ = GridCells::Over(points, cellSize);
    // The width the cell mapping really uses.
    cellSize_ = 1.0 / double(cells_.inverseCell);
    largest_ = std::max(std::abs(double(cells_.minX)), std::abs(double(cells_.minZ)));
    head_.assign(cells_.Count(), kNone);
    points_.assign(n, Point{});
    for (std::uint32_t i = 0; i < n; ++i) {
        points_[i].at = points[i];
        points_[i].playerId = playerIds[i];
        if (!GridCells::IsFinite(points[i])) continue;
        Grow(points[i]);
        Link(i);
    }
}

void RivalGrid::Move(std::uint32_t index, Vec3 to) {
    Unlink(index);
    points_[index].at = to;
    if (!GridCells::IsFinite(to)) return;
    Grow(to);
    Link(index);
}

void RivalGrid::Grow(Vec3 p) { largest_ = std::max({largest_, std::abs(double(p.x)), std::abs(double(p.z))}); }

void RivalGrid::Link(std::uint32_t index) {
    Point& p = points_[index];
    p.cell = cells_.Row(p.at.z) * cells_.columns + cells_.Column(p.at.x);
    p.previous = kNone;
    p.next = head_[p.cell];
    if (p.next != kNone) points_[p.next].previous = index;
    head_[p.cell] = index;
}

void RivalGrid::Unlink(std::uint32_t index) {
    Point& p = points_[index];
    if (p.cell == kNone) return;
    if (p.previous != kNone)
        points_[p.previous].next = p.next;
    else
        head_[p.cell] = p.next;
    if (p.next != kNone) points_[p.next].previous = p.previous;
    p.cell = p.next = p.previous = kNone;
}

RivalGrid::Hit RivalGrid::NearestOther(Vec3 at, float limit, int playerId) const {
    Hit best;
    if (!(limit > 0) || !GridCells::IsFinite(at) || points_.empty()) return best;
    const std::uint32_t cx = cells_.Column(at.x), cz = cells_.Row(at.z);
    const std::uint32_t columns = cells_.columns, rows = cells_.rows;
    const std::uint32_t lastRing = std::max({cx, columns - 1 - cx, cz, rows - 1 - cz});

    // A point r rings away has r - 1 whole cells between it and `at` along x
    // or z, so it is at least (r - 1) cells away. The margins cover the
    // rounding of the cell mapping (a few units in the last place of the
    // largest coordinate) and of the distance itself, and a square that
    // underflows (a difference below 2^-63 squares to nearly nothing).
    const double margin = 4e-6 * std::max({largest_, std::abs(double(at.x)), std::abs(double(at.z))}) + kUnderflowFloor;
    auto visit = [&](std::uint32_t cell) {
        for (std::uint32_t i = head_[cell]; i != kNone; i = points_[i].next) {
            const Point& p = points_[i];
            if (p.playerId == playerId) continue;
            const float d = glm::distance(at, p.at);
            if (!(d < limit)) continue;
            if (best.index == kNone || d < best.distance || (d == best.distance && i < best.index)) best = {i, d};
        }
    };
    for (std::uint32_t r = 0; r <= lastRing; ++r) {
        if (r >= 2) {
            const double nearest = double(r - 1) * cellSize_ * (1 - 1e-5) - margin;
            if (best.index != kNone ? nearest > double(best.distance) : nearest >= double(limit)) break;
        }
        const std::int64_t x0 = std::int64_t(cx) - r, x1 = std::int64_t(cx) + r;
        const std::int64_t z0 = std::int64_t(cz) - r, z1 = std::int64_t(cz) + r;
        const std::int64_t xFirst = std::max<std::int64_t>(x0, 0), xLast = std::min<std::int64_t>(x1, columns - 1);
        for (std::int64_t z = std::max<std::int64_t>(z0, 0); z <= std::min<std::int64_t>(z1, rows - 1); ++z) {
            const std::uint32_t row = std::uint32_t(z) * columns;
            if (z == z0 || z == z1) {
                for (std::int64_t x = xFirst; x <= xLast; ++x) visit(row + std::uint32_t(x));
                continue;
            }
            if (x0 >= 0) visit(row + std::uint32_t(x0));
            if (x1 < std::int64_t(columns) && x1 != x0) visit(row + std::uint32_t(x1));
        }
    }
    return best;
}

}  // namespace Ecs
