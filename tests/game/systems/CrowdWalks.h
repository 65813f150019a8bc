// The rules that set crowd against crowd as plain walks over every crowd in
// filter order, reading each leader's place where the walk needs it: the
// yardstick that the grid-based systems must match exactly, record for record,
// draw for draw, and throw for throw. Each is a drop-in for its system.
#pragma once

#include <limits>

#include "game/behaviours/UnitController.h"
#include "game/components/Records.h"
#include "game/systems/movement/CrowdHeading.h"
#include "game/systems/powerups/BoostMarks.h"
#include "platform/ecs/EcsSystems.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"

namespace CrowdWalk {

using namespace Ecs;
using Platform::Inc;

// The sword sweep: every crowd in reach of a large sword crowd loses 1 health a unit.
class SwordSweep final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Inc<UnitParentComponent, TransformComponent>> swordFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;
    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, swordFilter); }

    void Run() override {
        Platform::Scene& scene = _engine->scene;
        for (Entity sword : swordFilter) {
            const UnitParentComponent& s = _world->Get<UnitParentComponent>(sword);
            // A crowd of 12 swords sweeps nothing. From 13 up the reach grows with the count: 13
            // units give 13 * 0.018 = 0.234, 50 give 0.9. The count read is unitsCount, not the
            // length of the entity list.
            if (s.unitType != kSword || s.unitsCount < 13) continue;
            const float reach = static_cast<float>(s.unitsCount) * 0.018f;
            const Vec3 centre = scene.WorldPosition(_world->Get<TransformComponent>(sword).transform.object);
            for (Entity other : swordFilter) {
                const UnitParentComponent& c = _world->Get<UnitParentComponent>(other);
                const Vec3 otherCentre = scene.WorldPosition(_world->Get<TransformComponent>(other).transform.object);
                // The other crowd's place is read before its id is compared, so the read happens
                // for crowds of the same id too, the sweeping crowd included. Moving the id test
                // up would change which runs fail on a missing leader. A crowd exactly at the
                // reach is out of it.
                if (!(glm::distance(centre, otherCentre) < reach) || c.playerId == s.playerId) continue;
                // One event goes out for each listed unit, on an entity of its own, so a crowd
                // with three listed units yields three events whatever its unitsCount says. Two
                // large rival crowds in reach of each other each write their own set.
                for (Entity unit : c.entities)
                    _world->Get<DealDamageEvent>(_world->NewEntity()) = {.damage = 1,
                                                                         .entityId = s.playerId,
                                                                         .range = 1.0f,
                                                                         .entityToAttack = unit,
                                                                         .parentEntity = sword,
                                                                         .isNeutralAttack = false};
            }
        }
    }
};

// The sword dash: an armed one starts when a rival leader stands right ahead.
class SwordDash final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Inc<BoostedEvent, UnitParentComponent, TransformComponent>> boostedFilter;
    Platform::EcsFilterField<Inc<UnitParentComponent, TransformComponent>> unitParentFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;
    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, boostedFilter, unitParentFilter); }

    void Run() override {
        Platform::Scene& scene = _engine->scene;
        const float dt = _engine->time.deltaTime;
        for (Entity leader : boostedFilter) {
            BoostedEvent& boost = _world->Get<BoostedEvent>(leader);
            UnitParentComponent& crowd = _world->Get<UnitParentComponent>(leader);
            if (!boost.isSwordBoost || crowd.unitType != kSword) continue;
            if (crowd.isBoosted) {
                // Two clocks run during a dash. boostTimer ends the extra speed and boost.timer
                // ends the boosted state. With dt 0.1, a boostTimer of 0.33 goes 0.23, 0.13, 0.03,
                // -0.07, so the start speed returns on the fourth run after the one that began the
                // dash.
                crowd.boostTimer -= dt;
                if (crowd.boostTimer <= 0) crowd.speed = crowd.savedStartSpeed;
                boost.timer -= dt;
                if (boost.timer > 0) continue;
                ShowSpeedMarks(scene, crowd.transform, false);
                crowd.isBoosted = false;
                // This ends the record that boost refers to, so nothing may read boost after it.
                // The marks and the flag are put back first, and the crowd drops out of
                // boostedFilter.
                _world->Del<BoostedEvent>(leader);
                continue;
            }
            // An armed dash that sees no rival keeps its record, and its timer does not run down,
            // so it can wait for any number of runs.
            if (!RivalAhead(leader, crowd)) continue;
            ShowSpeedMarks(scene, crowd.transform, true);
            crowd.boostTimer = 0.33f;
            crowd.speed = crowd.swordBoostedSpeed;
            crowd.isBoosted = true;
            _engine->telemetry.Add("boosts");
            _engine->telemetry.Add("boost.sword");
        }
    }

private:
    bool RivalAhead(Entity leader, const UnitParentComponent& crowd) {
        Platform::Scene& scene = _engine->scene;
        const Vec3 at = scene.WorldPosition(_world->Get<TransformComponent>(leader).transform.object);
        const float length = glm::length(crowd.direction);
        // A direction of almost no length is not divided by, which would give infinities or NaN.
        // The heading becomes zero and the look-ahead point falls on the leader itself.
        const Vec3 heading = length > 0.00001f ? crowd.direction / length : Vec3(0, 0, 0);
        // The point tested lies 0.9 ahead and takes rivals closer to it than 0.5. A rival straight
        // ahead is therefore seen between 0.4 and 1.4 from the leader, both ends excluded.
        const Vec3 ahead = at + 0.9f * heading;
        for (Entity other : unitParentFilter) {
            // Here the id is compared before the place is read, the other way round from the
            // sweep, and the walk stops at the first hit. Places of crowds with the same id, or
            // later in the order than the hit, are not read.
            if (_world->Get<UnitParentComponent>(other).playerId == crowd.playerId) continue;
            const Vec3 there = scene.WorldPosition(_world->Get<TransformComponent>(other).transform.object);
            if (glm::distance(ahead, there) < 0.5f) return true;
        }
        return false;
    }
};

// The rivals' decisions and travel: the nearest other rival within 3, else the player.
class Rivals final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Inc<EnemyTag, TransformComponent, UnitParentComponent>> enemyFilter;
    Platform::EcsFilterField<Inc<PlayerTag, TransformComponent>> playerFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;
    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, enemyFilter, playerFilter); }

    void Run() override {
        Platform::Scene& scene = _engine->scene;
        const float dt = _engine->time.deltaTime;
        auto clamp = [](float v, float low, float high) { return v < low ? low : (v > high ? high : v); };
        for (Entity rival : enemyFilter) {
            UnitParentComponent& crowd = _world->Get<UnitParentComponent>(rival);
            const ObjectRef leader = _world->Get<TransformComponent>(rival).transform.object;
            // Rivals earlier in the filter have already moved in this run, so a later one decides
            // on their new places. The time Decide sets is cut by dt just below, so a chase of 0.8
            // stands at 0.8 - dt when the run ends.
            if (crowd.time <= 0) Decide(crowd, leader, scene.WorldPosition(leader));
            crowd.time -= dt;
            scene.Translate(leader, NormalizedHeading(crowd.direction) * crowd.speed * dt, Platform::Space::Self);
            const Vec3 at = scene.WorldPosition(leader);
            const float b = crowd.bounds;
            scene.SetWorldPosition(leader, Vec3(clamp(at.x, -b, b), at.y, clamp(at.z, -b, b)));
            // This tests the place from before the clamp. With bounds of 4, a rival that moved to
            // x = 4.1 is put back at 4 and its time is zeroed, so it decides again on the next
            // run. One exactly on the edge keeps its time.
            if (at.z < -b || at.z > b || at.x > b || at.x < -b) crowd.time = 0;
        }
    }

private:
    void Decide(UnitParentComponent& crowd, ObjectRef leader, Vec3 position) {
        Platform::Scene& scene = _engine->scene;
        Vec3 target(0, 0, 0);
        float nearest = 100;
        // Crowds under 4 units go straight to the neutrals, and the && then skips the draw. Larger
        // ones do so one time in seven. Drawing for every crowd would shift all later random
        // numbers.
        if (crowd.unitsCount >= 4 && _engine->random.Range(0, 7) != 0) {
            for (Entity other : enemyFilter) {
                if (_world->Get<UnitParentComponent>(other).playerId == crowd.playerId) continue;
                const Vec3 at = scene.WorldPosition(_world->Get<TransformComponent>(other).transform.object);
                const float distance = glm::distance(position, at);
                // The strict comparison leaves the first of several equally near rivals as the
                // target, so filter order settles ties. Nothing at 100 or farther is taken.
                if (distance < nearest) {
                    target = at;
                    nearest = distance;
                }
            }
            // A rival exactly 3 away is still chased. Beyond that the player's place replaces the
            // target, the last one if there are several, while nearest stays as it was. With no
            // player, a rival found farther off remains the target.
            if (nearest > 3)
                for (Entity player : playerFilter)
                    target = scene.WorldPosition(_world->Get<TransformComponent>(player).transform.object);
        } else {
            for (const Platform::Hit& hit :
                 _engine->physics().SphereCastAll(position, 1, Vec3(0, 1, 0), 1, "Neutrals")) {
                const Vec3 at = scene.WorldPosition(hit.object);
                const float distance = glm::distance(position, at);
                if (distance < nearest) {
                    target = at;
                    nearest = distance;
                }
            }
        }
        // The origin doubles as the mark for no target, so a target there counts only when nearest
        // is under 2. A rival at the origin 2.5 away leaves this crowd wandering.
        if (nearest < 2 || glm::dot(target, target) >= 1e-10f) {
            crowd.time = 0.8f;
            crowd.direction = target - position;
        } else {
            crowd.time = _engine->random.Range(1.0f, 3.0f);
            // The draws for x and z are separate statements because C++ leaves the order of
            // evaluating function arguments open. Time, x and z must be drawn in this order for
            // the random streams to match.
            const float x = _engine->random.Range(-1.0f, 1.0f);
            const float z = _engine->random.Range(-1.0f, 1.0f);
            crowd.direction = Vec3(x, 0, z);
        }
        FaceHeading(scene, crowd, leader, crowd.direction.x);
    }
};

// Recruits: every crowd of the recruit's id, in filter order, gains a unit.
class Recruits final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Inc<UnitAddedEvent>> unitAddedFilter;
    Platform::EcsFilterField<Inc<UnitParentComponent>> unitParentFilter;
    Platform::EcsFilterField<Inc<GameSetupComponent>> gameFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;
    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, unitAddedFilter, unitParentFilter, gameFilter); }

    void Run() override {
        const Entity game = gameFilter.First();
        // Without a setup record the recruits' events are left in place, so a later run can still
        // serve them.
        if (game.IsNull()) return;
        const GameSetupComponent& setup = _world->Get<GameSetupComponent>(game);
        for (Entity recruit : unitAddedFilter) {
            const int playerId = _world->Get<UnitAddedEvent>(recruit).playerId;
            for (Entity crowd : unitParentFilter)
                if (_world->Get<UnitParentComponent>(crowd).playerId == playerId) AddUnitTo(crowd, setup);
            // The event is used up whether it matched no crowd, one or several, and also when
            // AddUnitTo turned the crowd down.
            _world->Del<UnitAddedEvent>(recruit);
        }
    }

private:
    void AddUnitTo(Entity crowd, const GameSetupComponent& game) {
        Platform::Scene& scene = _engine->scene;
        const UnitParentComponent& parent = _world->Get<UnitParentComponent>(crowd);
        const ObjectRef leader = parent.transform.object;
        const auto type = static_cast<std::size_t>(parent.unitType);
        // These tests come before the telemetry count and the events, so a crowd turned down
        // leaves no trace. The range of the type is checked before it indexes the templates.
        if (!scene.Exists(leader) || parent.unitType < 0 || type >= game.units.size() ||
            !scene.Exists(game.units[type]))
            return;
        const ObjectRef unit = _engine->Instantiate(game.units[type], {.parent = leader, .worldPose = false});
        _engine->telemetry.Add("recruits");
        if (_world->Has<PlayerTag>(crowd)) {
            _engine->haptics().Play(game.vibration >= 1 ? Platform::HapticPattern::Selection
                                                        : Platform::HapticPattern::Vibrate);
            if (scene.Exists(game.plusOneFXTemplate))
                _engine->Instantiate(game.plusOneFXTemplate,
                                     {.position = scene.WorldPosition(leader) + Vec3(0, 0.5f, 0)});
        }
        // The call is made for its effect: Get adds the record when the crowd has none, and the
        // returned reference is not needed.
        _world->Get<UnitsChangedEvent>(crowd);
        if (auto* controller = _engine->GetBehaviour<UnitController>(unit)) controller->_parentEntity = crowd;
    }
};

}  // namespace CrowdWalk
