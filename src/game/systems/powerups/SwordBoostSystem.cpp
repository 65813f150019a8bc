#include "game/systems/powerups/SwordBoostSystem.h"

#include "game/systems/powerups/BoostMarks.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

constexpr float kLookAhead = 0.9f;          // world units in front of the leader
constexpr float kHitRadius = 0.5f;          // a rival leader this close to that point is hit
constexpr float kFastTime = 0.33f;          // seconds of swordBoostedSpeed
constexpr float kStandingStill = 0.00001f;  // a heading this short has no direction

}  // namespace

void SwordBoostSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    const float dt = _engine->time.deltaTime;
    crowdsPlaced_ = false;
    for (Entity leader : boostedFilter) {
        BoostedEvent& boost = _world->Get<BoostedEvent>(leader);
        UnitParentComponent& crowd = _world->Get<UnitParentComponent>(leader);
        // A crowd that changed type keeps an armed dash it can never use.
        if (!boost.isSwordBoost || crowd.unitType != kSword) continue;

        if (crowd.isBoosted) {
            crowd.boostTimer -= dt;
            if (crowd.boostTimer <= 0) crowd.speed = crowd.savedStartSpeed;
            boost.timer -= dt;
            if (boost.timer > 0) continue;
            ShowSpeedMarks(scene, crowd.transform, false);
            crowd.isBoosted = false;
            PlayBoostSound(*_world, *_engine, leader, crowd.transform, Sounds::kBoostEnd);
            _world->Del<BoostedEvent>(leader);
            continue;
        }

        // Armed, with no time limit: the dash waits for a target.
        if (!RivalAhead(leader, crowd)) continue;
        ShowSpeedMarks(scene, crowd.transform, true);
        crowd.boostTimer = kFastTime;
        crowd.speed = crowd.swordBoostedSpeed;
        crowd.isBoosted = true;
        _engine->telemetry.Add("boosts");
        _engine->telemetry.Add("boost.sword");
        PlayBoostSound(*_world, *_engine, leader, crowd.transform, Sounds::kBoostStart);
    }
}

bool SwordBoostSystem::RivalAhead(Entity leader, const UnitParentComponent& crowd) {
    Platform::Scene& scene = _engine->scene;
    const Vec3 at = scene.WorldPosition(_world->Get<TransformComponent>(leader).transform.object);
    const float length = glm::length(crowd.direction);
    const Vec3 heading = length > kStandingStill ? crowd.direction / length : Vec3(0, 0, 0);
    const Vec3 ahead = at + kLookAhead * heading;
    if (!crowdsPlaced_) {
        // Nothing in this system moves a leader: one look at them serves the whole run.
        crowds_.Read(unitParentFilter.Get(), *_world, scene);
        grid_.Build(crowds_.places, crowds_.ids, kHitRadius);
        crowdsPlaced_ = true;
    }
    // The first rival in filter order right ahead; one before it whose leader
    // is gone has no place to be measured.
    const std::uint32_t hit = grid_.FirstEnemyWithin(ahead, kHitRadius, crowd.playerId).index;
    for (std::uint32_t g : crowds_.gone) {
        if (hit != EngagementGrid::kNone && g > hit) break;
        if (crowds_.ids[g] != crowd.playerId) crowds_.ThrowGone(g, scene);
    }
    return hit != EngagementGrid::kNone;
}

}  // namespace Ecs
