#include "game/systems/combat/SwordAdditionalDamageSystem.h"

#include <algorithm>

#include "game/systems/Prefetch.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

constexpr int kSmallestSweepingCrowd = 13;  // units
constexpr float kReachPerUnit = 0.018f;     // world units of sweep reach per sword unit
constexpr int kSweepDamage = 1;             // per unit per frame, whatever the boosts
// A swept unit falls as if struck from close by.
constexpr float kSweepRange = 1.0f;

bool Sweeps(const UnitParentComponent& crowd) {
    return crowd.unitType == kSword && crowd.unitsCount >= kSmallestSweepingCrowd;
}

constexpr float kNoSweep = -1;  // world units; a sweep's reach is never negative

}  // namespace

void SwordAdditionalDamageSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    if (!PlaceCrowds()) return;

    for (std::uint32_t s = 0; s < crowds_.crowds.size(); ++s) {
        // A sweep changes no crowd's record, so what was read before the sweeps holds.
        const float reach = reaches_[s];
        if (reach == kNoSweep) continue;
        const Entity sword = crowds_.crowds[s];
        const int sweeperId = crowds_.ids[s];
        if (!scene.Exists(crowds_.leaders[s])) crowds_.ThrowGone(s, scene);
        const Vec3 centre = crowds_.places[s];

        // The crowds in reach, in filter order. Strict, so a crowd exactly at
        // the reach is spared; the sword crowd itself and its allies share its id.
        swept_.clear();
        grid_.ForEachNear(centre, reach, [&](std::uint32_t c) {
            if (glm::distance(centre, crowds_.places[c]) < reach && crowds_.ids[c] != sweeperId) swept_.push_back(c);
        });
        std::sort(swept_.begin(), swept_.end());
        const std::vector<std::uint32_t>& gone = crowds_.gone;
        for (std::uint32_t c : swept_) {
            // Walking the crowds in order, the sweep stops at one whose leader is gone.
            if (!gone.empty() && gone.front() < c) break;
            for (Entity unit : _world->Get<UnitParentComponent>(crowds_.crowds[c]).entities)
                _world->Get<DealDamageEvent>(_world->NewEntity()) = {.damage = kSweepDamage,
                                                                     .entityId = sweeperId,
                                                                     .range = kSweepRange,
                                                                     .entityToAttack = unit,
                                                                     .parentEntity = sword,
                                                                     .isNeutralAttack = false};
        }
        if (!gone.empty()) crowds_.ThrowGone(gone.front(), scene);
    }
}

bool SwordAdditionalDamageSystem::PlaceCrowds() {
    // One pass over the crowds' records, each asked for some crowds ahead.
    Platform::EcsFilter& crowds = swordFilter.Get();
    auto& pool = _world->Pool<UnitParentComponent>();
    reaches_.clear();
    bool anySweeps = false;
    double reaches = 0, longest = 0;
    int sweepers = 0;
    for (Entity crowd : swordFilter) {
        if (reaches_.size() + kAhead < crowds.Count()) {
            const UnitParentComponent& ahead = pool.At(crowds.At(reaches_.size() + kAhead).index);
            __builtin_prefetch(&ahead.unitType);
            __builtin_prefetch(&ahead.unitsCount);
        }
        const UnitParentComponent& c = _world->Get<UnitParentComponent>(crowd);
        if (!Sweeps(c)) {
            reaches_.push_back(kNoSweep);
            continue;
        }
        anySweeps = true;
        reaches_.push_back(static_cast<float>(c.unitsCount) * kReachPerUnit);
        // The reach of the common sweep makes the cells: a wide one only looks at more of them.
        const double reach = double(reaches_.back());
        reaches += reach;
        longest = std::max(longest, reach);
        ++sweepers;
    }
    if (!anySweeps) return false;
    crowds_.Read(crowds, *_world, _engine->scene);
    grid_.Build(crowds_.places, crowds_.ids, float(std::min(longest, 2 * reaches / sweepers)));
    return true;
}

}  // namespace Ecs
