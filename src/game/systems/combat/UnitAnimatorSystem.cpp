#include "game/systems/combat/UnitAnimatorSystem.h"

#include "game/systems/Prefetch.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

// Spread around the authored cooldown, seconds, so a crowd's units fall out of step.
constexpr float kCooldownSpread = 0.2f;

// Made once: a state named by a literal would be measured and copied into a new
// string at every play.
const std::string kJump = "Jump";
const std::string kAttack = "Attack";

}  // namespace

void UnitAnimatorSystem::Run() {
    const float dt = _engine->time.deltaTime;
    // The records lie apart in memory: each is asked for some units ahead.
    // The loop's own iterator holds the filter's members in place meanwhile.
    Platform::EcsFilter& units = unitFilter.Get();
    auto& pool = _world->Pool<UnitComponent>();
    std::size_t position = 0;
    for (Entity unit : unitFilter) {
        if (position + kAhead < units.Count()) {
            const Entity ahead = units.At(position + kAhead);
            PrefetchRecord(pool.At(ahead.index));
            _world->Prefetch(ahead);
        }
        ++position;
        UnitComponent& c = pool.At(unit.index);
        // The timer must fall below zero before anything happens, so each cycle
        // lasts its period plus one to two frames.
        if (c.time >= 0) {
            c.time -= dt;
            continue;
        }
        const AttackState* target = _world->TryGet<AttackState>(unit);
        if (!target) {
            c.time = c.timer;
            Play(c.animator, kJump);
            continue;
        }
        c.time = c.attackCooldown + _engine->random.Range(-kCooldownSpread, kCooldownSpread);
        Play(c.animator, kAttack);
        // The target as chosen this frame; the attack is resolved against it even
        // if the unit's target changes before the resolution.
        AttackEvent& attack = _world->Get<AttackEvent>(unit);
        attack.attackEntity = target->attackEntity;
        attack.distance = target->distance;
        attack.isNeutralAttack = target->isNeutralAttack;
    }
}

void UnitAnimatorSystem::Play(AnimatorRef animator, const std::string& state) {
    Platform::Scene& scene = _engine->scene;
    if (!scene.Exists(animator)) return;
    if (auto* controller = scene.Get(animator.object).animator()) controller->Play(state);
}

}  // namespace Ecs
