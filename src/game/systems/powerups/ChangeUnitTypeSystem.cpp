#include "game/systems/powerups/ChangeUnitTypeSystem.h"

#include "game/frame/GameSounds.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

constexpr std::size_t kPlayerLeader = 3;  // the player's leader in the game setup's parents

}  // namespace

void ChangeUnitTypeSystem::Run() {
    const Entity game = gameFilter.First();
    if (game.IsNull()) return;
    const GameSetupComponent& setup = _world->Get<GameSetupComponent>(game);

    for (Entity leader : parentsFilter) {
        const int unitType = _world->Get<ChangeUnitTypeEvent>(leader).unitType;
        // Rivals of the first levels keep their type so a newcomer meets what it expects;
        // a pick-up of the crowd's own type would rebuild it for nothing.
        if (_world->Has<DontAllowChangeTypeState>(leader) ||
            unitType == _world->Get<UnitParentComponent>(leader).unitType) {
            _world->Del<ChangeUnitTypeEvent>(leader);
            continue;
        }
        Rebuild(leader, setup, unitType);
    }
}

ChangedTypeEvent ChangeUnitTypeSystem::HandOver(Entity leader, int playerId) {
    ChangedTypeEvent handOver{.playerId = playerId};
    if (const auto* shield = _world->TryGet<ShieldEvent>(leader)) {
        handOver.isShielded = true;
        handOver.shieldTimer = shield->timer;
    }
    if (const auto* damage = _world->TryGet<DamageEvent>(leader)) {
        handOver.isDoubleDamaged = true;
        handOver.doubleDamagTimer = damage->timer;
    }
    // A sword dash belongs to the sword crowd that earned it, so it ends here.
    if (const auto* boost = _world->TryGet<BoostedEvent>(leader); boost && !boost->isSwordBoost) {
        handOver.isSpeeded = true;
        handOver.speedTimer = boost->timer;
    }
    return handOver;
}

void ChangeUnitTypeSystem::Rebuild(Entity leader, const GameSetupComponent& game, int unitType) {
    Platform::Scene& scene = _engine->scene;
    const UnitParentComponent& crowd = _world->Get<UnitParentComponent>(leader);
    const bool isPlayer = _world->Has<PlayerTag>(leader);
    const ChangedTypeEvent handOver = HandOver(leader, crowd.playerId);
    const ObjectRef oldLeader = crowd.transform.object;
    const Vec3 at = scene.WorldPosition(oldLeader);

    const auto type = static_cast<std::size_t>(unitType);
    const ObjectRef newLeader =
        _engine->Instantiate(game.parents.at(isPlayer ? kPlayerLeader : type), {.position = at});
    const TemplateRef unitTemplate = game.units.at(type);
    const Platform::Quat unitRotation = scene.WorldRotation(unitTemplate.object);
    for (int i = 0; i < crowd.unitsCount; ++i)
        _engine->Instantiate(unitTemplate, {.parent = newLeader, .position = at, .rotation = unitRotation});

    // The old units vanish with their crowd: no death, so no kill and no reward.
    for (Entity unit : crowd.entities)
        if (_world->IsAlive(unit)) _world->Destroy(unit);
    _world->Get<ChangedTypeEvent>(_world->NewEntity()) = handOver;

    // The new leader gets a label and a row of its own when it is initialised.
    const TextComponent* text = _world->TryGet<TextComponent>(leader);
    const ObjectRef label = text ? text->textObject : ObjectRef{};
    const ObjectRef row = text ? text->boardObject : ObjectRef{};
    if (scene.Exists(label)) _engine->Destroy(label);
    if (scene.Exists(row)) _engine->Destroy(row);
    _world->Destroy(leader);
    if (scene.Exists(oldLeader)) _engine->Destroy(oldLeader);
    _engine->telemetry.Add("typeChanges");
    Sounds::PlayAt(*_engine, Sounds::ByUnitType(Sounds::kChangeTo, unitType), at, isPlayer);
}

}  // namespace Ecs
