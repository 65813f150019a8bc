/*
 * Casts spheres against one layer using a grid over x and z, so that a cast tests just the members
 * near its sweep. A cast first reads and bins the layer if there is no read yet, or if the frame
 * or the physics' announcement count has moved on. It then gathers candidate member indices, puts
 * them in member order and runs the exact shape tests. Between casts, Changed follows links from
 * an object to the members at or below it, reads those again and takes them out of the cells' care
 * until enough pile up to bin everything afresh.
 */
#include "platform/physics/LayerCasts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/scene/Engine.h"

namespace Platform {

namespace {

// A member whose box spans more cells than this is tested at every cast instead.
constexpr std::uint64_t kMaxCellsPerMember = 16;
// The cells may outnumber the members by this much, plus a few: a sparse layer gets coarser cells.
constexpr double kCellsPerMember = 4;
constexpr double kSpareCells = 16;
// Re-read members and the ancestors found for them since the binning, beyond
// which every member is binned and linked again.
constexpr std::size_t kLooseLimit = 64;

bool BoxesTouch(const Aabb& p, const Aabb& q) {
    return p.min.x <= q.max.x && q.min.x <= p.max.x && p.min.y <= q.max.y && q.min.y <= p.max.y && p.min.z <= q.max.z &&
           q.min.z <= p.max.z;
}

// Height is left out because the grid has no y axis; BoxesTouch still compares it.
bool IsFinite(const Aabb& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.z) && std::isfinite(b.max.x) && std::isfinite(b.max.z);
}

// Cells along one axis from `low`: monotonic in v, so boxes that overlap share a cell;
// places outside the covered span fall in the edge cells, NaN in the first.
std::uint32_t CellAlong(float v, float low, float inverseCell, std::uint32_t count) {
    float cell = (v - low) * inverseCell;
    const float last = static_cast<float>(count - 1);
    // Clamped while still a float, since converting a negative or too large float to an unsigned
    // integer is undefined. NaN fails the comparison and becomes 0. With low 0, inverseCell 0.5
    // and count 4, v = -3 gives cell 0, 5 gives 2 and 100 gives 3.
    cell = cell > 0 ? cell : 0;
    return static_cast<std::uint32_t>(cell < last ? cell : last);
}

}  // namespace

// Keeps a pointer, so the physics must outlive the casts. Clearing read_ makes the next cast read
// again even for the same layer.
void LayerCasts::Start(Physics& physics, std::string layer) {
    physics_ = &physics;
    layer_ = layer;
    read_ = false;
}

std::uint32_t LayerCasts::Column(float x) const { return CellAlong(x, minX_, inverseCell_, columns_); }
std::uint32_t LayerCasts::Row(float z) const { return CellAlong(z, minZ_, inverseCell_, rows_); }

// Both callers start a new pass first, because placements are reused within a pass and would give
// the old position. With no live collider the box and shapes keep stale values, so count must be
// checked before they are used.
void LayerCasts::ReadMember(Member& m) {
    m.count = static_cast<std::uint8_t>(physics_->CastShapes(m.object, layer_, m.shapes));
    if (m.count == 0) return;
    m.box = BoundsOf(m.shapes[0]);
    if (m.count == 2) {
        const Aabb other = BoundsOf(m.shapes[1]);
        m.box = Aabb{glm::min(m.box.min, other.min), glm::max(m.box.max, other.max)};
    }
}

void LayerCasts::LinkAncestors(std::uint32_t member, std::vector<Link>& into) {
    const Scene& scene = physics_->engine_.scene;
    for (ObjectRef at = members_[member].object; scene.Exists(at); at = scene.Get(at).parent) {
        into.push_back(Link{at.index, member});
        // One bit per object index: index 130 needs three words and sets bit 2 of word 2.
        if (linked_.size() <= at.index / 64) linked_.resize(at.index / 64 + 1, 0);
        linked_[at.index / 64] |= std::uint64_t(1) << (at.index % 64);
    }
}

void LayerCasts::LinkAll() {
    links_.clear();
    lateLinks_.clear();
    std::fill(linked_.begin(), linked_.end(), 0);
    for (std::uint32_t i = 0; i < members_.size(); ++i) LinkAncestors(i, links_);
    linksSorted_ = false;
}

void LayerCasts::Read(const Aabb& firstSweep) {
    Physics& physics = *physics_;
    const std::vector<Physics::Tracked>& tracked = physics.MembersOf(layer_);
    frame_ = physics.engine_.time.frameCount;
    version_ = physics.trackedVersion_;
    physics.NewPass();
    members_.clear();
    for (const Physics::Tracked& t : tracked) {
        // Members without a live collider are kept too, so that Changed can find them through
        // their links when a collider is switched on.
        members_.push_back(Member{.object = t.object});
        ReadMember(members_.back());
    }
    LinkAll();
    // Cells about as wide as the casts' sweeps let one cast look in one to four cells.
    const float wish = std::max(firstSweep.max.x - firstSweep.min.x, firstSweep.max.z - firstSweep.min.z);
    Bin(std::isfinite(wish) && wish > 0 ? wish : 1.0f);
    read_ = true;
}

// The size is a wish: cells grow when the members are too sparse for it. A rebin from Changed
// passes the size already in use.
void LayerCasts::Bin(float cellSize) {
    loose_.clear();
    wide_.clear();
    double loX = INFINITY, loZ = INFINITY, hiX = -INFINITY, hiZ = -INFINITY;
    std::size_t live = 0;
    for (Member& m : members_) {
        m.loose = false;
        if (m.count == 0 || !IsFinite(m.box)) continue;
        loX = std::min<double>(loX, m.box.min.x), hiX = std::max<double>(hiX, m.box.max.x);
        loZ = std::min<double>(loZ, m.box.min.z), hiZ = std::max<double>(hiZ, m.box.max.z);
        ++live;
    }
    double cell = cellSize;
    if (live == 0) {
        loX = hiX = loZ = hiZ = 0;
    } else {
        const double spanX = hiX - loX, spanZ = hiZ - loZ;
        const double most = kCellsPerMember * static_cast<double>(live) + kSpareCells;
        const double cells = (spanX / cell + 1) * (spanZ / cell + 1);
        // Ten members over 100 by 100 with cell 1 would need 10201 cells where 56 are wanted; the
        // cell grows to about 13.5, which makes an 8 by 8 grid.
        if (!(cells <= most)) cell *= std::sqrt(cells / most) + 1e-3;
        if (!(std::max(spanX, spanZ) / cell < most)) cell = std::max(spanX, spanZ) / most;  // a thin strip
    }
    minX_ = static_cast<float>(loX);
    minZ_ = static_cast<float>(loZ);
    cellSize_ = static_cast<float>(cell);
    inverseCell_ = 1.0f / cellSize_;
    // The extra one gives a span of zero its single cell, and the far edge a cell to fall in.
    columns_ = static_cast<std::uint32_t>(std::clamp((hiX - loX) / cell + 1, 1.0, 1e7));
    rows_ = static_cast<std::uint32_t>(std::clamp((hiZ - loZ) / cell + 1, 1.0, 1e7));
    const std::size_t count = std::size_t(columns_) * rows_;

    // Counted, then filled in member order: each cell lists its members in order.
    cellStart_.assign(count + 1, 0);
    const auto eachCell = [&](std::uint32_t i, auto&& fn) {
        const Member& m = members_[i];
        const std::uint32_t c0 = Column(m.box.min.x), c1 = Column(m.box.max.x);
        const std::uint32_t r0 = Row(m.box.min.z), r1 = Row(m.box.max.z);
        for (std::uint32_t r = r0; r <= r1; ++r)
            for (std::uint32_t c = c0; c <= c1; ++c) fn(std::size_t(r) * columns_ + c);
    };
    std::vector<std::uint8_t> binned(members_.size(), 0);
    for (std::uint32_t i = 0; i < members_.size(); ++i) {
        const Member& m = members_[i];
        if (m.count == 0) continue;
        const std::uint64_t spanned = IsFinite(m.box) ? std::uint64_t(Column(m.box.max.x) - Column(m.box.min.x) + 1) *
                                                            (Row(m.box.max.z) - Row(m.box.min.z) + 1)
                                                      : kMaxCellsPerMember + 1;
        // A box over 4 by 4 cells is still binned, one over 3 by 6 goes to wide_, and so does one
        // that is not finite.
        if (spanned > kMaxCellsPerMember) {
            wide_.push_back(i);
            continue;
        }
        binned[i] = 1;
        eachCell(i, [&](std::size_t cellAt) { ++cellStart_[cellAt + 1]; });
    }
    // Counts were stored one slot late, so the running sum gives the starts: cells holding 2, 0
    // and 3 members yield 0, 2, 2, 5.
    for (std::size_t c = 0; c < count; ++c) cellStart_[c + 1] += cellStart_[c];
    cellMembers_.resize(cellStart_[count]);
    // A separate write position per cell, so cellStart_ survives the filling.
    std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (std::uint32_t i = 0; i < members_.size(); ++i)
        if (binned[i]) eachCell(i, [&](std::size_t cellAt) { cellMembers_[fill[cellAt]++] = i; });
}

std::vector<Hit> LayerCasts::SphereCastAll(Vec3 origin, float radius, Vec3 direction, float distance) {
    if (physics_ == nullptr) throw std::logic_error("LayerCasts::SphereCastAll before Start");
    const Physics::Sweep sweep = Physics::SweepOf(origin, radius, direction, distance);
    const Aabb box = BoundsOf(sweep.shape);
    Physics& physics = *physics_;
    if (!read_ || frame_ != physics.engine_.time.frameCount || version_ != physics.trackedVersion_) Read(box);

    candidates_.clear();
    const auto touches = [&](std::uint32_t i) { return members_[i].count > 0 && BoxesTouch(box, members_[i].box); };
    const std::uint32_t c0 = Column(box.min.x), c1 = Column(box.max.x);
    const std::uint32_t r0 = Row(box.min.z), r1 = Row(box.max.z);
    const std::uint64_t cells = std::uint64_t(c1 - c0 + 1) * (r1 - r0 + 1);
    // On an 8 by 8 grid, 16 cells still use the grid and 17 or more would not. This walk reads
    // members_ directly, so it needs neither wide_ nor loose_.
    if (!IsFinite(box) || cells * 4 > std::uint64_t(columns_) * rows_) {
        // A sweep over much of the layer: every member, in order.
        for (std::uint32_t i = 0; i < members_.size(); ++i)
            if (touches(i)) candidates_.push_back(i);
    } else {
        for (std::uint32_t r = r0; r <= r1; ++r)
            for (std::uint32_t c = c0; c <= c1; ++c) {
                const std::size_t at = std::size_t(r) * columns_ + c;
                for (std::uint32_t k = cellStart_[at]; k < cellStart_[at + 1]; ++k) {
                    const std::uint32_t i = cellMembers_[k];
                    // The cells show where a loose member was at the binning; it is picked up from
                    // loose_ instead, by its current box.
                    if (!members_[i].loose && touches(i)) candidates_.push_back(i);
                }
            }
        for (std::uint32_t i : wide_)
            if (!members_[i].loose && touches(i)) candidates_.push_back(i);
        for (std::uint32_t i : loose_)
            if (touches(i)) candidates_.push_back(i);
        // A member spanning several cells is found more than once. Sorting by index also restores
        // creation order, which fixes the order of the hits.
        std::sort(candidates_.begin(), candidates_.end());
        candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
    }

    lookedAt_ = candidates_.size();
    std::vector<Hit> hits;
    for (std::uint32_t i : candidates_) {
        const Member& m = members_[i];
        for (int k = 0; k < m.count; ++k)
            if (ShapesOverlap(sweep.shape, m.shapes[k])) hits.push_back(Physics::HitOn(sweep, m.object, m.shapes[k]));
    }
    return hits;
}

// Before the first read there is nothing to update, as the next cast reads every member anyway.
void LayerCasts::Changed(ObjectRef object) {
    if (!read_ || object.index / 64 >= linked_.size() || !(linked_[object.index / 64] >> (object.index % 64) & 1))
        return;
    if (!linksSorted_) {
        std::sort(links_.begin(), links_.end());
        linksSorted_ = true;
    }
    // Member 0 is the lowest possible, so this lands on the first link of the object.
    const auto first = std::lower_bound(links_.begin(), links_.end(), Link{object.index, 0});
    const bool linked = first != links_.end() && first->object == object.index;
    const bool lateLinked =
        std::any_of(lateLinks_.begin(), lateLinks_.end(), [&](const Link& l) { return l.object == object.index; });
    if (!linked && !lateLinked) return;

    // Collected apart because the loop below appends to lateLinks_. A member can be linked both
    // early and late, hence the removal of duplicates.
    std::vector<std::uint32_t> affected;
    for (auto it = first; it != links_.end() && it->object == object.index; ++it) affected.push_back(it->member);
    for (const Link& l : lateLinks_)
        if (l.object == object.index) affected.push_back(l.member);
    std::sort(affected.begin(), affected.end());
    affected.erase(std::unique(affected.begin(), affected.end()), affected.end());

    physics_->NewPass();
    for (std::uint32_t i : affected) {
        Member& m = members_[i];
        ReadMember(m);
        if (!m.loose) {
            m.loose = true;
            loose_.push_back(i);
        }
        // It may stand under other objects now.
        LinkAncestors(i, lateLinks_);
    }
    // With 800 members, the 165th loose one triggers this. Late links also pile up when one member
    // changes repeatedly: three levels deep, it adds three each time and passes 64 at the 22nd
    // change.
    if (loose_.size() > kLooseLimit + members_.size() / 8 || lateLinks_.size() > kLooseLimit) {
        LinkAll();
        Bin(cellSize_);
    }
}

}  // namespace Platform
