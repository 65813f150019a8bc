#include "game/systems/combat/EngagementSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Ecs {

void EngagementFrame::Clear() {
    unitPositions.clear();
    unitPlayerIds.clear();
    unitReaches.clear();
    carrierPositions.clear();
    projectilePositions.clear();
    projectilePlayerIds.clear();
    projectileRadii.clear();
}

float EngagementSearch::ChooseCellSize(const EngagementFrame& frame) const {
    if (cellSize > 0) return cellSize;
    // Cells as wide as the longest common reach keep a search to a few cells;
    // capping at twice the mean stops one far-reaching unit from making every
    // cell hold a crowd or more.
    double sum = 0, longest = 0;
    std::size_t count = 0;
    for (float reach : frame.unitReaches) {
        if (!(reach > 0) || !std::isfinite(reach)) continue;
        sum += reach;
        longest = std::max(longest, double(reach));
        ++count;
    }
    if (count == 0) return 1;
    return float(std::min(longest, 2 * sum / double(count)));
}

bool EngagementSearch::RunMayMeetEnemy(const EngagementFrame& frame, std::size_t begin, std::size_t end) const {
    const float inf = std::numeric_limits<float>::infinity();
    Platform::Vec3 lo(inf), hi(-inf);
    float reach = 0;  // the longest of the run's placed units; a unit with no place reaches nothing
    for (std::size_t i = begin; i < end; ++i) {
        const Platform::Vec3 p = frame.unitPositions[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        if (frame.unitReaches[i] > reach) reach = frame.unitReaches[i];
    }
    return units_.MayHaveEnemyNear(lo, hi, reach, frame.unitPlayerIds[begin], kMostCellsToLookAt);
}

void EngagementSearch::Find(const EngagementFrame& frame, EngagementResult& result) {
    const std::size_t unitCount = frame.unitPositions.size();
    const std::size_t projectileCount = frame.projectilePositions.size();
    const float size = ChooseCellSize(frame);
    units_.Build(frame.unitPositions, frame.unitPlayerIds, size);
    carriers_.Build(frame.carrierPositions, {}, size);

    // A crowd's units mostly follow one another in order and stand together,
    // so a run of units of one crowd first asks, once, whether another crowd
    // stands near it at all: a crowd far from any fight then costs one look
    // instead of one per unit.
    result.targets.assign(unitCount, EngagementTarget{});
    seeks_.assign(unitCount, 0);
    float longestIdleReach = 0;  // of the units with no enemy in reach
    for (std::size_t begin = 0; begin < unitCount;) {
        const int id = frame.unitPlayerIds[begin];
        std::size_t end = begin + 1;
        while (end < unitCount && frame.unitPlayerIds[end] == id) ++end;
        const bool alone = end - begin >= kShortestRunToLookAt && !RunMayMeetEnemy(frame, begin, end);
        for (std::size_t i = begin; i < end; ++i) {
            // A unit with no place is in no cell and reaches nothing.
            if (!alone && GridCells::IsFinite(frame.unitPositions[i])) {
                seeks_[i] = 1;
                continue;
            }
            if (frame.unitReaches[i] > longestIdleReach) longestIdleReach = frame.unitReaches[i];
        }
        begin = end;
    }
    // Each answer depends on its unit alone, so the searches go a cell at a
    // time: units side by side look at the same cells while they are cached.
    units_.ForEachInCellOrder([&](std::uint32_t i, Platform::Vec3 at, int id) {
        if (!seeks_[i]) return;
        const float reach = frame.unitReaches[i];
        const EngagementGrid::Hit enemy = units_.FirstEnemyWithin(at, reach, id);
        if (enemy.index != EngagementGrid::kNone)
            result.targets[i] = {EngagementTarget::Kind::Unit, enemy.index, enemy.distance};
        else if (reach > longestIdleReach)
            longestIdleReach = reach;
    });

    // A carrier is a target only for a unit with no enemy in reach, and the
    // first carrier in order wins. Carriers are few and units many, so each
    // carrier, in order, offers itself to the units around it that have no
    // target yet, rather than every unit looking for carriers.
    for (std::size_t c = 0; c < frame.carrierPositions.size(); ++c) {
        const Platform::Vec3 carrier = frame.carrierPositions[c];
        units_.ForEachNear(carrier, longestIdleReach, [&](std::uint32_t i) {
            EngagementTarget& target = result.targets[i];
            if (target.kind != EngagementTarget::Kind::None) return;
            const float d = EngagementDistance(carrier, frame.unitPositions[i]);
            if (d < frame.unitReaches[i]) target = {EngagementTarget::Kind::Carrier, std::uint32_t(c), d};
        });
    }

    result.impacts.assign(projectileCount, EngagementImpact{});
    for (std::size_t p = 0; p < projectileCount; ++p) {
        const Platform::Vec3 at = frame.projectilePositions[p];
        const float radius = frame.projectileRadii[p];
        EngagementImpact& impact = result.impacts[p];
        impact.unit = units_.FirstEnemyWithin(at, radius, frame.projectilePlayerIds[p]).index;
        if (impact.unit == EngagementImpact::kNone && !carriers_.Empty())
            impact.carrier = carriers_.FirstWithin(at, radius).index;
    }
}

}  // namespace Ecs
