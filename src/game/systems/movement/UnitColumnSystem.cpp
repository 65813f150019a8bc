#include "game/systems/movement/UnitColumnSystem.h"

#include <cmath>
#include <numbers>

#include "game/behaviours/UnitParentController.h"
#include "game/frame/GameSounds.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

// Units per leader-local unit of ring radius: the spacing along the ring stays 2π/40
// however large the crowd grows.
constexpr float kUnitsPerRingRadius = 40;
constexpr float kKillEffectHeight = 0.3f;  // world units above the leader
// Id 0 is the human player's crowd wherever a kill is credited by id.
constexpr int kHumanPlayerId = 0;

}  // namespace

void UnitColumnSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    for (Entity crowd : changedFilter) {
        const bool isPlayer = _world->Has<PlayerTag>(crowd);
        const int killerId = _world->Get<UnitsChangedEvent>(crowd).playerId;
        const ObjectRef leader = _world->Get<TransformComponent>(crowd).transform.object;
        if (!scene.Exists(leader)) continue;

        // Units join and leave as the leader's children, so the child list is
        // the truth; child 0 is not a unit.
        const int units = static_cast<int>(scene.ChildCount(leader)) - 1;
        _world->Get<UnitParentComponent>(crowd).unitsCount = units;
        if (units >= 1)
            LayOut(crowd, leader, units, isPlayer);
        else
            Eliminate(crowd, isPlayer, killerId);
    }
}

void UnitColumnSystem::LayOut(Entity crowd, ObjectRef leader, int units, bool isPlayer) {
    Platform::Scene& scene = _engine->scene;
    const float n = static_cast<float>(units);
    const float radius = n / kUnitsPerRingRadius;
    // Unit N lands on 360°, the leader's +x axis. Placed outright, without
    // easing, so a recruit stands in its slot in the frame it appears.
    for (int i = 1; i <= units; ++i) {
        const float degrees = 360 / n * static_cast<float>(i);
        const float d = degrees * std::numbers::pi_v<float> / 180;
        scene.SetLocalPosition(scene.Child(leader, static_cast<std::size_t>(i)),
                               Vec3(Platform::Cos(d) * radius, 0, Platform::Sin(d) * radius));
    }
    if (isPlayer) _world->Get<CameraCountEvent>(_world->NewEntity()).unitsCount = units;
    _world->Del<UnitsChangedEvent>(crowd);
}

void UnitColumnSystem::Eliminate(Entity crowd, bool isPlayer, int killerId) {
    Platform::Scene& scene = _engine->scene;
    const ObjectRef leader = _world->Get<UnitParentComponent>(crowd).transform.object;
    if (scene.Exists(leader))
        Sounds::PlayAt(*_engine, Sounds::kCrowdWiped, scene.WorldPosition(leader),
                       isPlayer || killerId == kHumanPlayerId);

    if (killerId == kHumanPlayerId) {
        _engine->haptics().Play(Platform::HapticPattern::Success);
        const Entity game = gameFilter.First();
        const TemplateRef effect =
            game.IsNull() ? TemplateRef{} : _world->Get<GameSetupComponent>(game).killPlayerFXTemplate;
        if (scene.Exists(effect) && scene.Exists(leader))
            _engine->Instantiate(effect, {.position = scene.WorldPosition(leader) + Vec3(0, kKillEffectHeight, 0)});
    }

    // The leader object outlives its entity by half a second, long enough for
    // the last death to play out where the crowd stood.
    if (scene.Exists(leader))
        if (auto* controller = _engine->GetBehaviour<UnitParentController>(leader)) controller->Die();

    if (const TextComponent* text = _world->TryGet<TextComponent>(crowd)) {
        _engine->Destroy(text->textObject);
        _engine->Destroy(text->boardObject);
        _world->Del<TextComponent>(crowd);
    }
    _world->Destroy(crowd);

    if (isPlayer) {
        _world->Get<LoseEvent>(_world->NewEntity());
        return;
    }
    // The crowd just destroyed is already gone from this filter, which no loop holds open.
    bool playerRemains = false;
    for (Entity survivor : unitParentFilter)
        if (_world->Has<PlayerTag>(survivor)) playerRemains = true;
    if (playerRemains && unitParentFilter.Count() < 2) _world->Get<WinEvent>(_world->NewEntity());
}

}  // namespace Ecs
