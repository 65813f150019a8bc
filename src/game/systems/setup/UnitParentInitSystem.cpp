#include "game/systems/setup/UnitParentInitSystem.h"

#include <optional>
#include <string>
#include <vector>

#include "game/systems/setup/RunningBoosts.h"
#include "game/behaviours/UnitController.h"
#include "game/behaviours/UnitParentController.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

// Shown for a crowd whose id has no authored colour, so it still reads as a crowd.
constexpr Color kFallbackColor{0.6f, 0.6f, 0.6f, 1.0f};

std::string CrowdName(Platform::Engine& engine, const GameSetupComponent& game, int playerId) {
    // Id 0 is the human player, who names the crowd in the menu.
    if (playerId == 0) return engine.settings().GetString("NickName", "Player");
    if (playerId > 0 && static_cast<std::size_t>(playerId) < game.playerNames.size())
        return game.playerNames[static_cast<std::size_t>(playerId)];
    return "Crowd " + std::to_string(playerId);
}

Color CrowdColor(const GameSetupComponent& game, int playerId) {
    if (playerId >= 0 && static_cast<std::size_t>(playerId) < game.colors.size())
        return game.colors[static_cast<std::size_t>(playerId)].ToColor();
    return kFallbackColor;
}

}  // namespace

void UnitParentInitSystem::Run() {
    const Entity game = gameFilter.First();
    if (game.IsNull()) return;
    GameSetupComponent& setup = _world->Get<GameSetupComponent>(game);

    // Hand-overs are matched to new leaders in the order both were made. Taking
    // them from a list fixed now keeps that order: consuming one from the live
    // filter would move its last member to the front.
    std::vector<Entity> handOvers;
    if (isStarted)
        for (Entity e : changedFilter) handOvers.push_back(e);
    std::size_t nextHandOver = 0;

    for (Entity leader : unitParentFilter) {
        std::optional<ChangedTypeEvent> handOver;
        if (nextHandOver < handOvers.size()) {
            const Entity carrier = handOvers[nextHandOver++];
            handOver = _world->Get<ChangedTypeEvent>(carrier);
            _world->Destroy(carrier);
        }
        InitCrowd(leader, setup, handOver ? &*handOver : nullptr);
        _world->Del<NewObjectEvent>(leader);
    }
    isStarted = true;
}

void UnitParentInitSystem::InitCrowd(Entity leader, GameSetupComponent& game, const ChangedTypeEvent* handOver) {
    Platform::Scene& scene = _engine->scene;
    UnitParentComponent& crowd = _world->Get<UnitParentComponent>(leader);
    crowd.playerId = game.playerId;
    crowd.bounds = game.bounds;
    crowd.savedStartSpeed = crowd.speed;

    RunningBoosts boosts;
    if (handOver) {
        // The replacement is the same crowd to the player: same id, so same name and colour.
        crowd.playerId = handOver->playerId;
        boosts = {
            .speed = handOver->isSpeeded, .shield = handOver->isShielded, .doubleDamage = handOver->isDoubleDamaged};
        if (boosts.speed) {
            auto& e = _world->Get<BoostedEvent>(leader);
            e.timer = handOver->speedTimer;
            e.isSwordBoost = false;
        }
        if (boosts.shield) {
            auto& e = _world->Get<ShieldEvent>(leader);
            e.timer = handOver->shieldTimer;
            e.boosted = false;
        }
        if (boosts.doubleDamage) {
            auto& e = _world->Get<DamageEvent>(leader);
            e.timer = handOver->doubleDamagTimer;
            e.boosted = false;
        }
    }

    crowd.playerName = CrowdName(*_engine, game, crowd.playerId);
    crowd.playerColor = CrowdColor(game, crowd.playerId);
    // Every unit below the leader wears the crowd's colour, recruits included.
    if (scene.Exists(crowd.transform)) scene.Get(crowd.transform.object).Add(Platform::Tint{crowd.playerColor});

    if (scene.Exists(crowd.transform))
        if (auto* controller = _engine->GetBehaviour<UnitParentController>(crowd.transform.object)) {
            controller->_entity = leader;
            controller->playerName = crowd.playerName;
        }

    // Child 0 of a leader is not a unit; its units are children 1 onwards.
    const ObjectRef leaderObject = _world->Get<TransformComponent>(leader).transform.object;
    const std::size_t children = scene.Exists(leaderObject) ? scene.ChildCount(leaderObject) : 0;
    crowd.unitsCount = static_cast<int>(children) - 1;
    crowd.entities = {};
    crowd.entitiesInFight = {};
    for (std::size_t i = 1; i < children; ++i) {
        const ObjectRef unitObject = scene.Child(leaderObject, i);
        auto* unit = _engine->GetBehaviour<UnitController>(unitObject);
        if (!unit) continue;
        unit->playerId = crowd.playerId;
        unit->_parentEntity = leader;
        // A unit not yet linked to its entity joins the list when it is: it now knows its crowd.
        if (!_world->IsAlive(unit->_entity)) continue;
        auto* record = _world->TryGet<UnitComponent>(unit->_entity);
        if (!record) continue;
        record->parentEntity = leader;
        record->playerId = crowd.playerId;
        // Crowds are of one type; the last unit decides should they ever be mixed.
        crowd.unitType = record->unitType;
        boosts.ShowOn(*_world, scene, unit->_entity, unitObject);
        crowd.entities.push_back(unit->_entity);
    }

    AddLabelAndBoardRow(leader, game, crowd);
    // Counted per leader, replacements included, so a fresh crowd never reuses an id.
    ++game.playerId;
    ShowAreaCircle(leader, game, leaderObject);
    ShowBanner(game, crowd.playerId, leaderObject);
    if (game.isNewbie && _world->Has<EnemyTag>(leader)) _world->Get<DontAllowChangeTypeState>(leader);
}

void UnitParentInitSystem::AddLabelAndBoardRow(Entity leader, const GameSetupComponent& game,
                                               const UnitParentComponent& crowd) {
    Platform::Scene& scene = _engine->scene;
    auto spawn = [&](TemplateRef source, TransformRef parent) -> ObjectRef {
        if (!scene.Exists(source)) return {};
        return _engine->Instantiate(source,
                                    {.parent = scene.Exists(parent) ? parent.object : ObjectRef{}, .worldPose = false});
    };
    const ObjectRef label = spawn(game.playerNameTextTemplate, game.UIParent);
    const ObjectRef row = spawn(game.boardObjects.empty() ? TemplateRef{} : game.boardObjects[0], game.boardParent);

    TextComponent& text = _world->Get<TextComponent>(leader);
    text.textObject = label;
    text.boardObject = row;
    text.playerNameText = TextLabelRef{scene.FirstInSubtree<Platform::TextLabel>(label)};
    text.playerNameBoardText = TextLabelRef{scene.FirstInSubtree<Platform::TextLabel>(row)};
    text.playerId = crowd.playerId;
    text.playerName = crowd.playerName;
}

void UnitParentInitSystem::ShowAreaCircle(Entity leader, const GameSetupComponent& game, ObjectRef leaderObject) {
    const int draw = _world->Has<PlayerTag>(leader) ? game.aoeCirclesPlayer : game.aoeCircles;
    if (draw != 0) return;  // an enabled circle stays as authored
    Platform::Scene& scene = _engine->scene;
    const ObjectRef circle = scene.FirstInSubtree<Platform::LineRenderer>(leaderObject);
    if (!circle.IsNull()) scene.Get(circle).line()->enabled = false;
}

// A crowd's banner shape, like its colour, goes with its id, so a crowd rebuilt
// after a unit-type change keeps it. Only what is drawn changes.
void UnitParentInitSystem::ShowBanner(const GameSetupComponent& game, int playerId, ObjectRef leaderObject) {
    if (playerId < 0 || static_cast<std::size_t>(playerId) >= game.banners.size()) return;
    Platform::Scene& scene = _engine->scene;
    if (!scene.Exists(leaderObject) || scene.ChildCount(leaderObject) == 0) return;
    const ObjectRef banner = scene.FindChild(scene.Child(leaderObject, 0), kBannerObjectName);
    if (banner.IsNull() || !scene.Get(banner).mesh) return;
    scene.Get(banner).mesh->shape = game.banners[static_cast<std::size_t>(playerId)];
}

}  // namespace Ecs
