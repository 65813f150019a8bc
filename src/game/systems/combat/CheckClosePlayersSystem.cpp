#include "game/systems/combat/CheckClosePlayersSystem.h"

#include <algorithm>
#include <limits>

#include "game/systems/Prefetch.h"
#include "platform/scene/ClearList.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

using Platform::MakeRoom;
using Platform::Scene;
using Platform::SceneObject;

// World positions exactly as Scene::WorldPosition gives them, with the
// parent's world matrix computed once per run of siblings: a crowd's units are
// its leader's children and mostly follow one another in the filter, and the
// walk up the scene graph is the dear part of reading a position.
class PositionReader {
public:
    explicit PositionReader(const Scene& scene) : scene_(scene) {}

    // Not finite when the object is gone: such an entity reaches nothing and is in no reach.
    Vec3 operator()(TransformRef transform) {
        if (!scene_.Exists(transform)) return Vec3(std::numeric_limits<float>::quiet_NaN());
        const SceneObject& o = scene_.Get(transform.object);
        if (o.parent.IsNull()) return o.localPosition;
        if (!(o.parent == parent_)) {
            parentMatrix_ = scene_.WorldMatrix(o.parent);
            parent_ = o.parent;
        }
        return Vec3(parentMatrix_ * glm::vec4(o.localPosition, 1.0f));
    }

private:
    const Scene& scene_;
    ObjectRef parent_;
    Platform::Mat4 parentMatrix_{1.0f};
};

}  // namespace

void CheckClosePlayersSystem::Run() {
    Gather();
    search_.Find(frame_, result_);
    Write();
}

void CheckClosePlayersSystem::Gather() {
    frame_.Clear();
    units_.clear();
    carriers_.clear();
    projectiles_.clear();
    PositionReader position(_engine->scene);

    // Every unit's records and scene object lie apart in memory, so each is
    // asked for some units ahead of its reading: first the records, then,
    // from the transforms they name, the objects.
    auto& unitPool = _world->Pool<UnitComponent>();
    auto& damagePool = _world->Pool<DamageComponent>();
    // The lists hold an item per unit: room grows by an eighth, not doubled.
    const std::size_t count = unitFilter.Count();
    MakeRoom(units_, count);
    MakeRoom(frame_.unitPositions, count);
    MakeRoom(frame_.unitPlayerIds, count);
    MakeRoom(frame_.unitReaches, count);
    MakeRoom(transforms_, count);
    for (Entity unit : unitFilter) units_.push_back(unit);
    transforms_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            PrefetchRecord(unitPool.At(units_[i + kAhead].index));
            PrefetchRecord(damagePool.At(units_[i + kAhead].index));
        }
        const UnitComponent& u = unitPool.At(units_[i].index);
        transforms_[i] = u.transform;
        frame_.unitPlayerIds.push_back(u.playerId);
        frame_.unitReaches.push_back(damagePool.At(units_[i].index).attackRadius);
    }
    const Scene& scene = _engine->scene;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) PrefetchObject(scene, transforms_[i + kAhead].object);
        frame_.unitPositions.push_back(position(transforms_[i]));
    }
    auto& transformPool = _world->Pool<TransformComponent>();
    for (Entity carrier : neutralPowerupFilter) {
        carriers_.push_back(carrier);
        frame_.carrierPositions.push_back(position(transformPool.At(carrier.index).transform));
    }
    auto& projectilePool = _world->Pool<ProjectileComponent>();
    for (Entity projectile : projectileFilter) {
        const ProjectileComponent& p = projectilePool.At(projectile.index);
        projectiles_.push_back(projectile);
        frame_.projectilePositions.push_back(position(p.transform));
        frame_.projectilePlayerIds.push_back(p.playerId);
        frame_.projectileRadii.push_back(p.radius);
    }
}

void CheckClosePlayersSystem::Write() {
    // Records change in the order a walk over every pair changes them (for each
    // unit: its state set, the projectiles it is first to reach marked, its
    // state removed; then the projectiles only a carrier reached), so filters
    // over AttackState or ImpactProjectileEvent list their members alike.
    impactOrder_.clear();
    for (std::uint32_t p = 0; p < result_.impacts.size(); ++p)
        if (result_.impacts[p].unit != EngagementImpact::kNone) impactOrder_.emplace_back(result_.impacts[p].unit, p);
    std::sort(impactOrder_.begin(), impactOrder_.end());

    std::size_t next = 0;
    for (std::uint32_t i = 0; i < units_.size(); ++i) {
        if (i + kAhead < units_.size()) _world->Prefetch(units_[i + kAhead]);
        const EngagementTarget& target = result_.targets[i];
        if (target.kind != EngagementTarget::Kind::None) {
            const bool isCarrier = target.kind == EngagementTarget::Kind::Carrier;
            AttackState& state = _world->Get<AttackState>(units_[i]);
            state.attackEntity = isCarrier ? carriers_[target.index] : units_[target.index];
            state.distance = target.distance;
            state.isNeutralAttack = isCarrier;
        }
        for (; next < impactOrder_.size() && impactOrder_[next].first == i; ++next)
            _world->Get<ImpactProjectileEvent>(projectiles_[impactOrder_[next].second]);
        // Nothing in reach this frame: the unit stops attacking whatever it had.
        if (target.kind == EngagementTarget::Kind::None) _world->Del<AttackState>(units_[i]);
    }

    impactOrder_.clear();
    for (std::uint32_t p = 0; p < result_.impacts.size(); ++p)
        if (result_.impacts[p].carrier != EngagementImpact::kNone)
            impactOrder_.emplace_back(result_.impacts[p].carrier, p);
    std::sort(impactOrder_.begin(), impactOrder_.end());
    for (const auto& [carrier, p] : impactOrder_) _world->Get<ImpactProjectileEvent>(projectiles_[p]);
}

}  // namespace Ecs
