#include "game/behaviours/UnitParentController.h"

#include "game/behaviours/TriggerController.h"
#include "platform/ecs/EcsWorld.h"
#include "game/components/Records.h"
#include "game/frame/GameSounds.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

constexpr float kSwordDashSeconds = 2;
constexpr float kDieDelaySeconds = 0.5f;

// A crowd taking a pick-up is heard where it stands; the player's own first.
void PlayTaken(Platform::Engine& engine, Platform::EcsWorld& world, Entity crowd, ObjectRef leader,
               std::string_view sound) {
    Sounds::PlayAt(engine, sound, engine.scene.WorldPosition(leader), world.Has<PlayerTag>(crowd));
}

}  // namespace

const Platform::OperationTable<UnitParentController>& UnitParentController::Operations() {
    static const Platform::OperationTable<UnitParentController> table{{
        {"EnableCollider", &UnitParentController::EnableCollider},
    }};
    return table;
}

void UnitParentController::Start() {
    Platform::Engine& e = engine();
    if (e.scene.Exists(_trigger))
        if (auto* trigger = e.GetBehaviour<TriggerController>(_trigger.object)) trigger->parent = self();
    // Both colliders are authored off, so a new crowd touches nothing in its first 0.2 s.
    e.Invoke(self(), "EnableCollider", 0.2f);
    if (!spawnEffect.IsNull()) e.Instantiate(spawnEffect, {.position = e.scene.WorldPosition(object()) + fxOffset});
}

void UnitParentController::EnableCollider() {
    Platform::Scene& scene = engine().scene;
    if (scene.Exists(_collider) && scene.Get(_collider.object).capsule())
        scene.Get(_collider.object).capsule()->enabled = true;
    if (scene.Exists(_trigger) && scene.Get(_trigger.object).sphere())
        scene.Get(_trigger.object).sphere()->enabled = true;
}

Platform::EcsWorld* UnitParentController::LiveWorld() const {
    return _entity.IsAlive() ? Platform::EcsWorld::Find(_entity.world) : nullptr;
}

void UnitParentController::AddUnit() {
    Platform::EcsWorld* world = LiveWorld();
    if (!world) return;
    const auto* crowd = world->TryGet<UnitParentComponent>(_entity);
    if (!crowd) return;
    // The recruit becomes a unit in the next pipeline run, not here.
    world->Get<UnitAddedEvent>(world->NewEntity()).playerId = crowd->playerId;
}

void UnitParentController::ChangeTriggered(int unitType) {
    if (Platform::EcsWorld* world = LiveWorld()) world->Get<ChangeUnitTypeEvent>(_entity).unitType = unitType;
}

// A pending event of the same kind is overwritten: the newest pick-up sets the time.
void UnitParentController::SpeedBoost() {
    Platform::EcsWorld* world = LiveWorld();
    if (!world) return;
    auto& boost = world->Get<BoostedEvent>(_entity);
    boost.isSwordBoost = false;
    boost.timer = speedTime;
    PlayTaken(engine(), *world, _entity, object(), Sounds::kPickupSpeed);
}

void UnitParentController::ShieldBoost() {
    Platform::EcsWorld* world = LiveWorld();
    if (!world) return;
    auto& shield = world->Get<ShieldEvent>(_entity);
    shield.boosted = false;
    shield.timer = shieldTime;
    PlayTaken(engine(), *world, _entity, object(), Sounds::kPickupShield);
}

void UnitParentController::DamageBoost() {
    Platform::EcsWorld* world = LiveWorld();
    if (!world) return;
    auto& damage = world->Get<DamageEvent>(_entity);
    damage.boosted = false;
    damage.timer = doubleDamageTime;
    PlayTaken(engine(), *world, _entity, object(), Sounds::kPickupDamage);
}

void UnitParentController::Die() { engine().Destroy(object(), kDieDelaySeconds); }

void UnitParentController::OnTriggerEnter(const Platform::TriggerContact& contact) {
    Platform::EcsWorld* world = LiveWorld();
    if (!world) return;
    if (contact.otherTag == "Player") {
        // Only swords dash at a crowd they touch, and a boost already pending
        // (a dash or a speed pick-up) is not cut short or stretched.
        const auto* crowd = world->TryGet<UnitParentComponent>(_entity);
        if (!crowd || crowd->unitType != kSword || world->Has<BoostedEvent>(_entity)) return;
        auto& dash = world->Get<BoostedEvent>(_entity);
        dash.timer = kSwordDashSeconds;
        dash.isSwordBoost = true;
        return;
    }
    // Marks the time spent at the arena's edge; nothing in the pipeline reads it.
    if (contact.otherTag == "Bounds") world->Get<BoundedEvent>(_entity);
}

void UnitParentController::OnTriggerExit(const Platform::TriggerContact& contact) {
    if (contact.otherTag != "Bounds") return;
    if (Platform::EcsWorld* world = LiveWorld()) world->Del<BoundedEvent>(_entity);
}

}  // namespace Ecs
