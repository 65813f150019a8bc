/*
 * Copies what matters of a match out of the game's records into plain view structs. FindGameWorld
 * supplies the world; ReadMatch then goes once over its entities, sorting them into crowds,
 * walkers and the kill counter, and, if asked, walks the scene for pick-ups. ReadCrowd sums a
 * crowd's living units into its strength. The views keep entity and object handles, so a caller
 * must check these again once the game has moved on.
 */
#include "app/MatchView.h"

#include <algorithm>

#include "game/behaviours/ChangeUnitTypeController.h"
#include "game/components/Records.h"
#include "game/frame/ECSGameController.h"
#include "game/systems/movement/CrowdHeading.h"
#include "platform/BuiltForSize.h"
#include "platform/TextOut.h"

namespace App {

using namespace Platform;

THRONG_BUILT_FOR_SIZE_BEGIN

namespace {

// An attack comes round once per cooldown plus, on average, a frame and a half
// of waiting for the timer: near enough for judging a fight.
constexpr float kAttackOverhead = 0.025f;  // seconds

bool Present(const Scene& scene, ObjectRef object) {
    // An object queued for destruction still exists for a while but no longer counts as there.
    return scene.Exists(object) && !scene.Get(object).destroyQueued && scene.ActiveInHierarchy(object);
}

// Tags match whole and by case; any other tag gives nullopt, and ReadMatch then passes the object
// over.
std::optional<PickupKind> KindOfTag(const std::string& tag) {
    if (tag == "SpeedBoost") return PickupKind::Speed;
    if (tag == "ShieldBoost") return PickupKind::Shield;
    if (tag == "DamageBoost") return PickupKind::Damage;
    if (tag == "ChangeType") return PickupKind::ChangeType;
    return std::nullopt;
}

// Every read goes through TryGet and Has: Get would add a record that is missing.
CrowdView ReadCrowd(EcsWorld& world, Entity e, const Ecs::UnitParentComponent& crowd, Vec3 position) {
    CrowdView view;
    view.entity = e;
    view.playerId = crowd.playerId;
    view.isPlayer = world.Has<Ecs::PlayerTag>(e);
    view.unitType = crowd.unitType;
    view.units = crowd.unitsCount;
    view.position = position;
    view.speed = crowd.speed;
    view.velocity = Ecs::NormalizedHeading(crowd.direction) * crowd.speed;
    if (const auto* shield = world.TryGet<Ecs::ShieldEvent>(e)) {
        view.shielded = shield->timer > 0;
        view.shieldLeft = std::max(0.0f, shield->timer);
    }
    // Only the record's presence counts here. damageRate does not use this flag: the factor of 2
    // below comes from the unit's own DoubleDamageState.
    view.doubleDamage = world.Has<Ecs::DamageEvent>(e);
    // The same record serves the sword boost, which is not reported as speed.
    if (const auto* boost = world.TryGet<Ecs::BoostedEvent>(e)) view.speedBoosted = !boost->isSwordBoost;
    for (Entity unit : crowd.entities) {
        // The crowd's list can still name dead units, so view.units, taken from unitsCount, need
        // not equal the number summed here.
        if (!world.IsAlive(unit)) continue;
        // Health below zero counts as 0: units at 5, -3 and 2 add up to 7, not 4.
        if (const auto* health = world.TryGet<Ecs::HealthComponent>(unit)) view.health += std::max(0, health->health);
        const auto* damage = world.TryGet<Ecs::DamageComponent>(unit);
        const auto* record = world.TryGet<Ecs::UnitComponent>(unit);
        if (!damage || !record) continue;
        const float factor = world.Has<Ecs::DoubleDamageState>(unit) ? 2.0f : 1.0f;
        // Damage 10 with a cooldown of 0.975 s adds 10 / (0.975 + 0.025) = 10 a second, or 20 when
        // doubled. The overhead also keeps the divisor above zero for a cooldown of 0.
        view.damageRate += factor * static_cast<float>(damage->damage) / (record->attackCooldown + kAttackOverhead);
        view.reach = std::max(view.reach, damage->attackRadius);
    }
    return view;
}

}  // namespace

THRONG_BUILT_FOR_SIZE_END

EcsWorld* FindGameWorld(Engine& engine, BehaviourRef& cache) {
    auto* controller = engine.Resolve<Ecs::ECSGameController>(cache);
    if (!controller) {
        // Emptied before the search, so that a search that finds no controller leaves no stale
        // reference behind.
        cache = {};
        for (ObjectRef ref : engine.scene.Objects()) {
            if (engine.scene.Get(ref).isTemplate) continue;
            if ((controller = engine.GetBehaviour<Ecs::ECSGameController>(ref))) {
                cache = controller->self();
                break;
            }
        }
    }
    // The world belongs to the controller, so the pointer is good only while the controller keeps
    // it; hold on to the cache between frames, not to the pointer.
    return controller ? controller->world.get() : nullptr;
}

THRONG_BUILT_FOR_SIZE_BEGIN

MatchView ReadMatch(Engine& engine, EcsWorld& world, bool withPickups) {
    const Scene& scene = engine.scene;
    MatchView view;
    for (Entity e : world.Entities()) {
        if (const auto* crowd = world.TryGet<Ecs::UnitParentComponent>(e)) {
            const auto* transform = world.TryGet<Ecs::TransformComponent>(e);
            // Without a transform there is no position to give, so the crowd is skipped; for the
            // player's crowd that leaves view.player empty and bounds at 0.
            if (!transform || !scene.Exists(transform->transform)) continue;
            CrowdView c = ReadCrowd(world, e, *crowd, scene.WorldPosition(transform->transform.object));
            if (c.isPlayer) {
                view.bounds = crowd->bounds;
                view.playerStopped = world.Has<Ecs::PlayerCantMoveEvent>(e);
                view.player = c;
            } else if (world.Has<Ecs::EnemyTag>(e)) {
                view.rivals.push_back(c);
            }
            continue;
        }
        if (const auto* tag = world.TryGet<Ecs::NeutralTag>(e)) {
            const auto* transform = world.TryGet<Ecs::TransformComponent>(e);
            if (!transform || !Present(scene, transform->transform.object)) continue;
            WalkerView w;
            w.entity = e;
            w.position = scene.WorldPosition(transform->transform.object);
            // A neutral walks only while its time is above 0; otherwise it counts as standing,
            // whatever its direction and speed still say.
            w.velocity = tag->time > 0 ? Ecs::NormalizedHeading(tag->direction) * tag->speed : Vec3(0);
            // Having the record decides, not its value: a walker with health 0 is still listed as
            // a carrier.
            if (const auto* health = world.TryGet<Ecs::HealthComponent>(e)) {
                w.health = health->health;
                view.carriers.push_back(w);
            } else {
                view.neutrals.push_back(w);
            }
            continue;
        }
        if (const auto* kills = world.TryGet<Ecs::PlayerKillsComponent>(e)) view.kills = kills->count;
    }
    if (!withPickups) return view;
    // The pick-ups in creation order: the few tagged objects sorted, not the whole scene.
    std::vector<std::pair<ObjectRef, PickupKind>> tagged;
    scene.ForEachObject([&](ObjectRef ref, const SceneObject& object) {
        if (object.isTemplate) return;
        if (const auto kind = KindOfTag(object.tag)) tagged.emplace_back(ref, *kind);
    });
    // Serials 12, 4 and 9 come out as 4, 9, 12, whatever order the scene walk gave them in.
    std::sort(tagged.begin(), tagged.end(),
              [&](const auto& a, const auto& b) { return scene.Get(a.first).serial < scene.Get(b.first).serial; });
    for (const auto& [ref, kind] : tagged) {
        if (!Present(scene, ref)) continue;
        PickupView p;
        p.object = ref;
        p.kind = kind;
        p.position = scene.WorldPosition(ref);
        if (kind == PickupKind::ChangeType) {
            // A change-type pick-up without its controller changes nothing.
            const auto* change = engine.GetBehaviour<Ecs::ChangeUnitTypeController>(ref);
            if (!change) continue;
            p.unitType = change->unitType;
        }
        view.pickups.push_back(p);
    }
    return view;
}

std::string DescribeMatch(Engine& engine, EcsWorld* world) {
    if (!world) return "no game";
    const MatchView view = ReadMatch(engine, *world, false);
    std::string text;
    TextOut s(text);
    // A missing player crowd reads as 0 units here, the same as an empty one.
    s << "player " << (view.player ? view.player->units : 0) << " units, rivals " << view.rivals.size() << ", kills "
      << view.kills;
    return text;
}

}  // namespace App

THRONG_BUILT_FOR_SIZE_END
