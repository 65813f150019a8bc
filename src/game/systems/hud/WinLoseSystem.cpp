#include "game/systems/hud/WinLoseSystem.h"

#include <algorithm>
#include <limits>

#include "game/frame/GameSounds.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

// Stored values come from a file the player can edit: a huge one must not wrap round.
int SaturatingAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(
        std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void ShowCount(Platform::Scene& scene, const std::vector<ObjectRef>& holders, int count) {
    for (ObjectRef holder : holders) {
        const ObjectRef label = scene.FirstInSubtree<Platform::TextLabel>(holder);
        if (!label.IsNull()) scene.Get(label).text()->text = std::to_string(count);
    }
}

void SetShown(Platform::Scene& scene, ObjectRef ref, bool shown) {
    if (scene.Exists(ref)) scene.SetActive(ref, shown);
}

}  // namespace

void WinLoseSystem::Settle(bool won) {
    Platform::Scene& scene = _engine->scene;
    Platform::ISettingsStore& settings = _engine->settings();
    // Both endings speak whatever the vibration setting says: the end of a level is never silent.
    _engine->haptics().Play(won ? Platform::HapticPattern::MediumImpact : Platform::HapticPattern::Failure);
    Sounds::PlayCentred(*_engine, won ? Sounds::kWin : Sounds::kLose, Platform::SoundPriority::Interface);

    const GameSetupComponent& game = _world->Get<GameSetupComponent>(gameFilter.First());
    const int kills = _world->Get<PlayerKillsComponent>(killFilter.First()).count;
    settings.SetInt("Coins", SaturatingAdd(settings.GetInt("Coins", 0), kills));
    const int level = settings.GetInt("CurrentLevel", 0);

    SetShown(scene, game.gamePlayUI, false);
    SetShown(scene, won ? game.loseUI : game.winUI, false);
    SetShown(scene, won ? game.winUI : game.loseUI, true);
    // Both counters show what this level earned, not the stored total.
    ShowCount(scene, game.killedText, kills);
    ShowCount(scene, game.coinsText, kills);

    for (Entity e : levelFilter) {
        if (won) settings.SetInt("CurrentLevel", SaturatingAdd(level, 1));
        _engine->Destroy(_world->Get<LevelControllerComponent>(e).levelObject);
    }
    _engine->analytics().GameFinished(won, static_cast<double>(kills), std::to_string(level));
}

void WinLoseSystem::Run() {
    for (Entity e : winFilter) {
        Settle(true);
        if (Entity player = playerFilter.First(); !player.IsNull()) {
            _world->Get<UnitParentComponent>(player).direction = Vec3(0, 0, 0);
            _world->Get<PlayerCantMoveEvent>(player);
        }
        _world->Del<WinEvent>(e);
    }
    for (Entity e : loseFilter) {
        // The player's crowd is already gone: nothing to stop.
        Settle(false);
        _world->Del<LoseEvent>(e);
    }
}

}  // namespace Ecs
