#include "game/systems/movement/RivalGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Ecs {

using Platform::Vec3;

void RivalGrid::Build(std::span<const Vec3> points, std::span<const int> playerIds, float cellSize) {
    const std::size_t n = points.size();
    points_.assign(n, Point{});
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minZ = minX, maxZ = -minX;
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        points_[i].at = points[i];
        points_[i].playerId = playerIds[i];
        if (!IsFinite(points[i])) continue;
        minX = std::min(minX, double(points[i].x));
        maxX = std::max(maxX, double(points[i].x));
        minZ = std::min(minZ, double(points[i].z));
        maxZ = std::max(maxZ, double(points[i].z));
        ++count;
    }

    columns_ = rows_ = 1;
    minX_ = count ? float(minX) : 0;
    minZ_ = count ? float(minZ) : 0;
    inverseCell_ = 1;
    if (count > 0) {
        // As many cells as points, give or take: clearing the cells costs as
        // much as placing the points, and a search meets few empty cells.
        const double maxCells = 2.0 * double(count) + 16;
        const double spanX = maxX - minX, spanZ = maxZ - minZ;
        double size = cellSize > 0 && std::isfinite(cellSize) ? double(cellSize) : 1.0;
        size = std::max({size, spanX / maxCells, spanZ / maxCells, std::sqrt(spanX * spanZ / maxCells)});
        auto cells = [&](double span) { return std::floor(span / size) + 1; };
        while (cells(spanX) * cells(spanZ) > maxCells) size *= 1.25;
        const float inverse = float(1.0 / size);
        if (inverse > 0 && std::isfinite(inverse)) {
            columns_ = std::uint32_t(cells(spanX));
            rows_ = std::uint32_t(cells(spanZ));
            inverseCell_ = inverse;
        }
    }
    // The width the cell mapping really uses.
    cellSize_ = 1.0 / double(inverseCell_);
    largest_ = std::max(std::abs(double(minX_)), std::abs(double(minZ_)));

    head_.assign(std::size_t(columns_) * rows_, kNone);
    for (std::uint32_t i = 0; i < n; ++i)
        if (IsFinite(points_[i].at)) {
            Grow(points_[i].at);
            Link(i);
        }
}

void RivalGrid::Move(std::uint32_t index, Vec3 to) {
    Unlink(index);
    points_[index].at = to;
    if (!IsFinite(to)) return;
    Grow(to);
    Link(index);
}

void RivalGrid::Grow(Vec3 p) { largest_ = std::max({largest_, std::abs(double(p.x)), std::abs(double(p.z))}); }

void RivalGrid::Link(std::uint32_t index) {
    Point& p = points_[index];
    p.cell = Row(p.at.z) * columns_ + Column(p.at.x);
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
    if (!(limit > 0) || !IsFinite(at) || points_.empty()) return best;
    const std::uint32_t cx = Column(at.x), cz = Row(at.z);
    const std::uint32_t lastRing = std::max({cx, columns_ - 1 - cx, cz, rows_ - 1 - cz});

    // A point r rings away has r - 1 whole cells between it and `at` along x
    // or z, so it is at least (r - 1) cells away. The margins cover the
    // rounding of the cell mapping (a few units in the last place of the
    // largest coordinate) and of the distance itself.
    const double mappingError = 4e-6 * std::max({largest_, std::abs(double(at.x)), std::abs(double(at.z))});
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
            const double nearest = double(r - 1) * cellSize_ * (1 - 1e-5) - mappingError;
            if (best.index != kNone ? nearest > double(best.distance) : nearest >= double(limit)) break;
        }
        const std::int64_t x0 = std::int64_t(cx) - r, x1 = std::int64_t(cx) + r;
        const std::int64_t z0 = std::int64_t(cz) - r, z1 = std::int64_t(cz) + r;
        const std::int64_t xFirst = std::max<std::int64_t>(x0, 0), xLast = std::min<std::int64_t>(x1, columns_ - 1);
        for (std::int64_t z = std::max<std::int64_t>(z0, 0); z <= std::min<std::int64_t>(z1, rows_ - 1); ++z) {
            const std::uint32_t row = std::uint32_t(z) * columns_;
            if (z == z0 || z == z1) {
                for (std::int64_t x = xFirst; x <= xLast; ++x) visit(row + std::uint32_t(x));
                continue;
            }
            if (x0 >= 0) visit(row + std::uint32_t(x0));
            if (x1 < std::int64_t(columns_) && x1 != x0) visit(row + std::uint32_t(x1));
        }
    }
    return best;
}

}  // namespace Ecs
