#include "game/systems/movement/NewEnemyControllerSystem.h"

#include "game/systems/movement/CrowdHeading.h"
#include "game/systems/Prefetch.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

constexpr int kHuntingUnits = 4;         // a crowd this big goes hunting
constexpr int kNeutralSeekingOdds = 7;   // a big crowd still seeks neutrals on one draw in this many
constexpr float kSearchLimit = 100;      // world units: nothing farther counts as near
constexpr float kRivalPreferred = 3;     // a rival this near is hunted rather than the player
constexpr float kNeutralCastRadius = 1;  // world units, swept one unit straight up
constexpr float kNeutralCastDistance = 1;
constexpr float kCloseTarget = 2;
constexpr float kChaseTime = 0.8f;   // seconds before a chase looks again
constexpr float kWanderTimeMin = 1;  // seconds
constexpr float kWanderTimeMax = 3;
constexpr float kZeroTarget = 1e-10f;  // squared length
constexpr float kRivalCell = 4;        // world units: a rival usually has another within a cell or two

// Unlike std::clamp, defined for any bounds, even a negative one: the low end wins.
float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

void NewEnemyControllerSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    const float dt = _engine->time.deltaTime;
    rivalsPlaced_ = false;
    neutrals_.Start(_engine->physics(), "Neutrals");
    // Each rival's records and leader lie apart in memory: the records are
    // asked for two steps ahead, the leader one step ahead (named by the
    // record that has arrived by then).
    Platform::EcsFilter& rivals = enemyFilter.Get();
    auto& crowds = _world->Pool<UnitParentComponent>();
    auto& transforms = _world->Pool<TransformComponent>();
    std::uint32_t order = 0;
    for (Entity rival : enemyFilter) {
        if (order + 2 * kAhead < rivals.Count()) {
            const std::uint32_t ahead = rivals.At(order + 2 * kAhead).index;
            PrefetchRecord(crowds.At(ahead));
            PrefetchRecord(transforms.At(ahead));
        }
        if (order + kAhead < rivals.Count())
            PrefetchObject(scene, transforms.At(rivals.At(order + kAhead).index).transform.object);
        UnitParentComponent& crowd = _world->Get<UnitParentComponent>(rival);
        const ObjectRef leader = _world->Get<TransformComponent>(rival).transform.object;
        if (crowd.time <= 0) Decide(crowd, leader, scene.WorldPosition(leader));

        // A chase runs towards where the target stood at the decision.
        crowd.time -= dt;
        scene.Translate(leader, NormalizedHeading(crowd.direction) * crowd.speed * dt, Platform::Space::Self);

        // Rivals are held in a square, corners included; going past its edge brings
        // a new decision next frame instead of sliding along it.
        const Vec3 at = scene.WorldPosition(leader);
        const float b = crowd.bounds;
        scene.SetWorldPosition(leader, Vec3(Clamp(at.x, -b, b), at.y, Clamp(at.z, -b, b)));
        if (at.z < -b || at.z > b || at.x > b || at.x < -b) crowd.time = 0;
        // Rivals deciding later in this run see this one where it now stands.
        if (rivalsPlaced_) rivals_.Move(order, scene.WorldPosition(leader));
        // Moved and perhaps turned about: a neutral it carries would have gone with it.
        neutrals_.Changed(leader);
        ++order;
    }
}

void NewEnemyControllerSystem::Decide(UnitParentComponent& crowd, ObjectRef leader, Vec3 position) {
    Platform::Scene& scene = _engine->scene;
    Vec3 target(0, 0, 0);
    float nearest = kSearchLimit;

    // The odds are drawn only for a crowd big enough to hunt.
    if (crowd.unitsCount >= kHuntingUnits && _engine->random.Range(0, kNeutralSeekingOdds) != 0) {
        // Strictly nearer, so of two rivals equally near the earlier one is hunted.
        // Sizes are never compared: a rival goes for whatever is near, stronger or not.
        if (!rivalsPlaced_) {
            // Where every rival stands now, those that moved earlier in this run included.
            rivalPlaces_.Read(enemyFilter.Get(), *_world, scene);
            rivals_.Build(rivalPlaces_.places, rivalPlaces_.ids, kRivalCell);
            rivalsPlaced_ = true;
        }
        // A rival whose leader object is gone has no place to be measured from.
        for (std::uint32_t g : rivalPlaces_.gone)
            if (rivalPlaces_.ids[g] != crowd.playerId) rivalPlaces_.ThrowGone(g, scene);
        const RivalGrid::Hit hit = rivals_.NearestOther(position, nearest, crowd.playerId);
        if (hit.index != RivalGrid::kNone) {
            target = rivals_.Position(hit.index);
            nearest = hit.distance;
        }
        // With no rival close by the player is hunted wherever it is.
        if (nearest > kRivalPreferred)
            for (Entity player : playerFilter)
                target = scene.WorldPosition(_world->Get<TransformComponent>(player).transform.object);
    } else {
        const auto hits = neutrals_.SphereCastAll(position, kNeutralCastRadius, Vec3(0, 1, 0), kNeutralCastDistance);
        for (const Platform::Hit& hit : hits) {
            const Vec3 at = scene.WorldPosition(hit.object);
            const float distance = glm::distance(position, at);
            if (distance < nearest) {
                target = at;
                nearest = distance;
            }
        }
    }

    // A target on the world origin reads as no target unless it is close: a
    // player standing there far off is not chased, and the rival wanders.
    if (nearest < kCloseTarget || glm::dot(target, target) >= kZeroTarget) {
        crowd.time = kChaseTime;
        crowd.direction = target - position;
    } else {
        crowd.time = _engine->random.Range(kWanderTimeMin, kWanderTimeMax);
        const float x = _engine->random.Range(-1.0f, 1.0f);
        const float z = _engine->random.Range(-1.0f, 1.0f);
        crowd.direction = Vec3(x, 0, z);
    }
    // The facing changes only here: a rival pushed back at the edge keeps it until its next decision.
    FaceHeading(scene, crowd, leader, crowd.direction.x);
}

}  // namespace Ecs
