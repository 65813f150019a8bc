#include "game/systems/movement/NeutralControllerSystem.h"

#include "game/systems/movement/CrowdHeading.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

constexpr float kInsetFromArena = 0.3f;  // world units the neutrals' square lies inside the level's
constexpr float kHeadingTimeMin = 3;     // seconds
constexpr float kHeadingTimeMax = 6;

// Unlike std::clamp, defined when low > high (an arena smaller than its inset): the low end wins.
float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

void NeutralControllerSystem::Init() {
    for (Entity level : levelFilter) bounds = _world->Get<LevelControllerComponent>(level).bounds - kInsetFromArena;
}

void NeutralControllerSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    const float dt = _engine->time.deltaTime;
    for (Entity neutral : neutralFilter) {
        const ObjectRef self = _world->Get<TransformComponent>(neutral).transform.object;
        // Recruiting and a carrier's death destroy only the object; its entity ends here.
        if (!scene.Exists(self)) {
            _world->Destroy(neutral);
            continue;
        }

        NeutralTag& tag = _world->Get<NeutralTag>(neutral);
        if (tag.time <= 0) {
            tag.time = _engine->random.Range(kHeadingTimeMin, kHeadingTimeMax);
            const float x = _engine->random.Range(-1.0f, 1.0f);
            const float z = _engine->random.Range(-1.0f, 1.0f);
            tag.direction = Vec3(x, 0, z);
            // Only the body turns: the root keeps its rotation, so it walks along world axes.
            if (scene.ChildCount(self) > 0) {
                const ObjectRef body = scene.Child(self, 0);
                scene.LookAt(body, scene.WorldPosition(body) + tag.direction, Vec3(0, 1, 0));
            }
            // One new heading per frame ends the pass, so the neutrals after this
            // one neither walk nor count down until the next frame.
            break;
        }

        tag.time -= dt;
        // Normalised, so a diagonal heading walks no faster than a straight one.
        scene.Translate(self, NormalizedHeading(tag.direction) * tag.speed * dt, Platform::Space::Self);
        const Vec3 at = scene.WorldPosition(self);
        scene.SetWorldPosition(self, Vec3(Clamp(at.x, -bounds, bounds), at.y, Clamp(at.z, -bounds, bounds)));
        // Held on the edge, it draws a new heading the next time the pass reaches it.
        if (at.x > bounds || at.z < -bounds || at.x < -bounds || at.z > bounds) tag.time = 0;
    }
}

}  // namespace Ecs
