#include "app/MatchPresenter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/MatchView.h"
#include "game/behaviours/UnitParentController.h"
#include "game/components/Records.h"

namespace App {

using namespace Platform;

namespace {

constexpr float kSwordDashSeconds = 2;  // the effect time a crowd contact gives a sword dash
constexpr float kRingMargin = 0.14f;    // world units outside the crowd's outermost soldier
constexpr float kRingMinRadius = 0.3f;
constexpr float kRingGap = 0.08f;  // between the rings of two boosts running at once
constexpr float kRingWidth = 0.055f;

// Saturated and light, so each reads on grass and on sand over the ring's dark rim.
constexpr Color kSpeedColor{1.0f, 0.86f, 0.12f, 0.95f};
constexpr Color kShieldColor{0.3f, 0.85f, 1.0f, 0.95f};
constexpr Color kDamageColor{1.0f, 0.26f, 0.2f, 0.95f};

std::uint64_t Key(Entity e) { return (static_cast<std::uint64_t>(e.generation) << 32) | e.index; }

float Fraction(float timer, float full) {
    full = std::max(full, timer);
    return full > 0 ? std::clamp(timer / full, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

float PopScale(float age) {
    const float f = age / kPopSeconds;
    if (!(f >= 0) || f >= 1) return 1;
    constexpr float kFrom = 0.35f, kPeak = 1.3f, kRise = 0.35f;
    if (f < kRise) {
        const float u = 1 - f / kRise;
        return kFrom + (kPeak - kFrom) * (1 - u * u);
    }
    const float u = (f - kRise) / (1 - kRise);
    return 1 + (kPeak - 1) * std::cos(u * 1.5f * 3.14159265f) * (1 - u);
}

void MatchPresenter::Forget() {
    watched_.clear();
    overlay_.Clear();
}

void MatchPresenter::Observe(Engine& engine) {
    if (engine.time.frameCount == frame_) return;
    const bool firstLook = frame_ == ~std::uint64_t{0};
    frame_ = engine.time.frameCount;
    overlay_.Clear();
    EcsWorld* world = FindGameWorld(engine, controller_);
    if (!world) {
        Forget();
        watching_ = {};
        return;
    }
    // A new match: what stands there already is not news.
    const bool fresh = firstLook || !(watching_ == controller_);
    if (fresh) Forget();
    watching_ = controller_;

    const Scene& scene = engine.scene;
    const double now = engine.time.time;
    // Every read goes through TryGet and Has: Get would add a record that is missing.
    const std::vector<Entity> entities = world->Entities();
    for (Entity e : entities) {
        ObjectRef object;
        if (const auto* unit = world->TryGet<Ecs::UnitComponent>(e))
            object = unit->sceneObject;
        else if (const auto* neutral = world->TryGet<Ecs::NeutralTag>(e);
                 neutral && world->Has<Ecs::HealthComponent>(e))
            object = neutral->sceneObject;
        if (object.IsNull() || !scene.Exists(object)) continue;
        const auto* record = world->TryGet<Ecs::HealthComponent>(e);
        const int health = record ? record->health : 0;

        auto [it, added] = watched_.try_emplace(Key(e));
        Watched& w = it->second;
        if (added) {
            w.health = health;
            if (!fresh && world->Has<Ecs::UnitComponent>(e)) w.joinedAt = now;
        }
        // A soldier under a steady sweep is struck every frame: it blinks, rather
        // than standing white, so its crowd's colour still shows.
        if (health < w.health && now - w.hitAt >= kFlashGapSeconds) w.hitAt = now;
        w.health = health;
        w.seen = frame_;

        Render::ObjectLook look;
        const float sinceHit = static_cast<float>(now - w.hitAt);
        // Sharp at the blow and quickly gone, so a crowd under steady fire still shows its own colour.
        if (sinceHit >= 0 && sinceHit < kFlashSeconds)
            look.flash = (1 - sinceHit / kFlashSeconds) * (1 - sinceHit / kFlashSeconds);
        look.scale = PopScale(static_cast<float>(now - w.joinedAt));
        if (look.flash > 0 || look.scale != 1) overlay_.objects[object] = look;
    }
    for (auto it = watched_.begin(); it != watched_.end();)
        it = it->second.seen == frame_ ? std::next(it) : watched_.erase(it);

    for (Entity e : entities) {
        const auto* crowd = world->TryGet<Ecs::UnitParentComponent>(e);
        if (!crowd || !scene.Exists(crowd->transform)) continue;
        struct Running {
            float left;
            Color color;
        };
        Running running[3];
        int count = 0;
        const auto* controller = engine.GetBehaviour<Ecs::UnitParentController>(crowd->transform.object);
        if (const auto* boost = world->TryGet<Ecs::BoostedEvent>(e)) {
            // An armed sword dash waits for a target and runs no time yet.
            if (!boost->isSwordBoost)
                running[count++] = {Fraction(boost->timer, controller ? controller->speedTime : 0), kSpeedColor};
            else if (crowd->isBoosted)
                running[count++] = {Fraction(boost->timer, kSwordDashSeconds), kSpeedColor};
        }
        if (const auto* shield = world->TryGet<Ecs::ShieldEvent>(e))
            running[count++] = {Fraction(shield->timer, controller ? controller->shieldTime : 0), kShieldColor};
        if (const auto* damage = world->TryGet<Ecs::DamageEvent>(e))
            running[count++] = {Fraction(damage->timer, controller ? controller->doubleDamageTime : 0), kDamageColor};
        if (count == 0) continue;

        const Vec3 center = scene.WorldPosition(crowd->transform.object);
        float spread = 0;
        for (Entity unit : crowd->entities) {
            if (!world->IsAlive(unit)) continue;
            const auto* record = world->TryGet<Ecs::UnitComponent>(unit);
            if (!record || !scene.Exists(record->sceneObject)) continue;
            const Vec3 d = scene.WorldPosition(record->sceneObject) - center;
            spread = std::max(spread, std::sqrt(d.x * d.x + d.z * d.z));
        }
        const float radius = std::max(kRingMinRadius, spread + kRingMargin);
        for (int k = 0; k < count; ++k)
            overlay_.rings.push_back({.center = Vec3(center.x, 0, center.z),
                                      .radius = radius + kRingGap * static_cast<float>(k),
                                      .width = kRingWidth,
                                      .left = running[k].left,
                                      .color = running[k].color});
    }
}

}  // namespace App
