// Engagement detection as the plain walk over every pair, kept as the yardstick
// the grid-based search must match exactly: once on flat data (the search's own
// input and result) and once on the entity world itself, reading each world
// position where the walk needs it and writing records as it goes.
// Shared by the tests and the benchmark (bench/bench_engagement.cpp).
#pragma once

#include <cstdint>

#include "platform/ecs/EcsWorld.h"
#include "game/components/Records.h"
#include "game/systems/combat/EngagementSearch.h"
#include "platform/scene/Scene.h"

namespace EngagementTest {

using Ecs::EngagementDistance;
using Ecs::EngagementFrame;
using Ecs::EngagementImpact;
using Ecs::EngagementResult;
using Ecs::EngagementTarget;

// Fills r from the parallel arrays in f. Every array of one kind must have the same length,
// because one index reads position, player id and reach or radius together. Units go first, each
// settling its own target and claiming projectiles, and carriers get a second pass over the
// projectiles. Results hold indices into f's arrays, and the lower index wins wherever several
// candidates qualify.
inline void FindByWalking(const EngagementFrame& f, EngagementResult& r) {
    const std::size_t units = f.unitPositions.size(), carriers = f.carrierPositions.size();
    const std::size_t projectiles = f.projectilePositions.size();
    // Both lists are reset, so r can be reused from an earlier frame. The loops below test for
    // Kind::None and kNone, so the default values must mean "nothing found yet".
    r.targets.assign(units, EngagementTarget{});
    r.impacts.assign(projectiles, EngagementImpact{});
    for (std::size_t u = 0; u < units; ++u) {
        const Platform::Vec3 p = f.unitPositions[u];
        const int id = f.unitPlayerIds[u];
        const float reach = f.unitReaches[u];
        EngagementTarget& target = r.targets[u];
        // Takes the first enemy in list order, not the nearest. With reach 1 and enemies at 0.9
        // and then 0.2, the target is the one at 0.9. A search that returned the closer one would
        // not match.
        for (std::size_t e = 0; e < units; ++e) {
            // Comparing player ids also keeps the unit from finding itself.
            if (f.unitPlayerIds[e] == id) continue;
            const float d = EngagementDistance(f.unitPositions[e], p);
            // The comparison is strict, so an enemy at exactly the reach is not a target.
            if (d < reach) {
                target = {EngagementTarget::Kind::Unit, std::uint32_t(e), d};
                break;
            }
        }
        // Carriers are a fallback: the kind test in the loop condition skips them when an enemy
        // unit was found, and ends the walk at the first carrier within reach. They have no owner
        // to compare.
        for (std::size_t c = 0; c < carriers && target.kind == EngagementTarget::Kind::None; ++c) {
            const float d = EngagementDistance(f.carrierPositions[c], p);
            if (d < reach) target = {EngagementTarget::Kind::Carrier, std::uint32_t(c), d};
        }
        // Runs whether or not the unit has a target. What counts here is the projectile's radius,
        // not the unit's reach.
        for (std::size_t s = 0; s < projectiles; ++s) {
            if (f.projectilePlayerIds[s] == id) continue;
            if (!(EngagementDistance(f.projectilePositions[s], p) < f.projectileRadii[s])) continue;
            // Units come in ascending order, so keeping the first entry leaves the lowest unit
            // index on the projectile.
            if (r.impacts[s].unit == EngagementImpact::kNone) r.impacts[s].unit = std::uint32_t(u);
        }
    }
    // Needs the unit pass to be complete, since a carrier is recorded only for a projectile that
    // hit no unit. Player ids are not compared, so a projectile can hit a carrier whoever fired
    // it.
    for (std::size_t c = 0; c < carriers; ++c)
        for (std::size_t s = 0; s < projectiles; ++s) {
            EngagementImpact& impact = r.impacts[s];
            if (!(EngagementDistance(f.projectilePositions[s], f.carrierPositions[c]) < f.projectileRadii[s])) continue;
            if (impact.unit == EngagementImpact::kNone && impact.carrier == EngagementImpact::kNone)
                impact.carrier = std::uint32_t(c);
        }
}

// The whole rule on the world: filters walked in order, positions read from the
// scene at every test, records written as each unit is done. An entity whose
// object is gone takes no part.
inline void RunByWalking(Platform::EcsWorld& world, const Platform::Scene& scene) {
    using namespace Ecs;
    using Platform::RecordMask;
    // None of the three filters asks for AttackState or ImpactProjectileEvent, so the records
    // written during the walks are not what these masks select by.
    Platform::EcsFilter& unitFilter = world.GetFilter(RecordMask::Of<UnitComponent, DamageComponent>(), {});
    Platform::EcsFilter& carrierFilter =
        world.GetFilter(RecordMask::Of<NeutralTag, TransformComponent, HealthComponent>(), {});
    Platform::EcsFilter& projectileFilter = world.GetFilter(RecordMask::Of<ProjectileComponent>(), {});
    // Every use of at() below comes after placed() has accepted the same transform. Keep that
    // order when adding a test.
    auto placed = [&](TransformRef t) { return scene.Exists(t); };
    auto at = [&](TransformRef t) { return scene.WorldPosition(t.object); };

    for (Entity unit : unitFilter) {
        const UnitComponent& u = world.Get<UnitComponent>(unit);
        const float reach = world.Get<DamageComponent>(unit).attackRadius;
        // Stays false for a unit whose object is gone, so such a unit reaches the Del below and
        // loses any target it had.
        bool found = false;
        if (placed(u.transform)) {
            const Vec3 p = at(u.transform);
            for (Entity enemy : unitFilter) {
                const UnitComponent& e = world.Get<UnitComponent>(enemy);
                if (e.playerId == u.playerId || !placed(e.transform)) continue;
                const float d = EngagementDistance(at(e.transform), p);
                if (!(d < reach)) continue;
                // Replaces the target of an earlier run. The last field tells a unit target
                // (false) from a carrier (true).
                world.Get<AttackState>(unit) = {enemy, d, false};
                found = true;
                break;
            }
            // The check at the top of the body does two jobs: it skips carriers when an enemy was
            // found, and stops after the first carrier in reach.
            for (Entity carrier : carrierFilter) {
                if (found) break;
                const TransformRef t = world.Get<TransformComponent>(carrier).transform;
                if (!placed(t)) continue;
                const float d = EngagementDistance(at(t), p);
                if (!(d < reach)) continue;
                world.Get<AttackState>(unit) = {carrier, d, true};
                found = true;
            }
            for (Entity projectile : projectileFilter) {
                const ProjectileComponent& s = world.Get<ProjectileComponent>(projectile);
                if (s.playerId == u.playerId || !placed(s.transform)) continue;
                // Get is used here for its effect of putting the event on the projectile. Unlike
                // the flat result, the event does not say who was hit, so a second hit changes
                // nothing.
                if (EngagementDistance(at(s.transform), p) < s.radius) world.Get<ImpactProjectileEvent>(projectile);
            }
        }
        // Without this a unit would keep a target that has since moved out of reach.
        if (!found) world.Del<AttackState>(unit);
    }
    // Ownership is not checked, as in the flat walk. No test for an earlier unit hit is needed,
    // because marking a projectile twice is the same as marking it once.
    for (Entity carrier : carrierFilter) {
        const TransformRef t = world.Get<TransformComponent>(carrier).transform;
        if (!placed(t)) continue;
        for (Entity projectile : projectileFilter) {
            const ProjectileComponent& s = world.Get<ProjectileComponent>(projectile);
            if (!placed(s.transform)) continue;
            if (EngagementDistance(at(s.transform), at(t)) < s.radius) world.Get<ImpactProjectileEvent>(projectile);
        }
    }
}

}  // namespace EngagementTest
