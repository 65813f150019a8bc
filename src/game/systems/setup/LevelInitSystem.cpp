#include "game/systems/setup/LevelInitSystem.h"

#include <string>

#include "game/frame/GameSounds.h"

namespace Ecs {

namespace {

// Levels below this index are the newbie levels: their own environment, extra
// platforms, and rivals that never change unit type.
constexpr int kFirstLaterLevel = 6;

// Slots of the game setup's template arrays beyond the three unit types.
constexpr std::size_t kPlayerLeader = 3;    // in parents
constexpr std::size_t kNeutralsParent = 4;  // in parents
constexpr std::size_t kNeutralUnit = 3;     // in units

}  // namespace

void LevelInitSystem::Init() {
    // Nothing else changes the time scale, so every level starts at full speed.
    _engine->time.timeScale = 1;
    const Entity game = gameFilter.First();
    if (game.IsNull()) return;
    for (Entity levelEntity : levelFilter) {
        PlaceLevel(_world->Get<GameSetupComponent>(game), _world->Get<LevelControllerComponent>(levelEntity));
        _world->Get<PlayerKillsComponent>(_world->NewEntity()).count = 0;
        // Leaving the filter keeps the level from being placed twice.
        _world->Del<NewObjectEvent>(levelEntity);
    }
}

void LevelInitSystem::PlaceLevel(GameSetupComponent& game, const LevelControllerComponent& level) {
    Platform::ISettingsStore& settings = _engine->settings();
    game.vibration = settings.GetInt("Vibration", 1);
    game.aoeCircles = settings.GetInt("AoeCircles", 0);
    game.aoeCirclesPlayer = settings.GetInt("AoeCirclesPlayer", 1);

    game.powerupMaxCount = static_cast<float>(level.neutralsPowerupCount);
    game.powerupSpawnRateMin = level.powerupSpawnMin;
    game.powerupSpawnRateMax = level.powerupSpawnMax;

    // The stored level counts the levels already won, from 0; it saturates at
    // the largest int, whose label is one more than an int holds.
    const int currentLevel = settings.GetInt("CurrentLevel", 0);
    game.isNewbie = currentLevel < kFirstLaterLevel;
    _engine->analytics().GameStarted(std::to_string(currentLevel));
    _engine->audio().PlayMusic(Sounds::kMatchMusic);
    Platform::Scene& scene = _engine->scene;
    if (scene.Exists(game.levelText))
        if (auto* label = scene.Get(game.levelText.object).text())
            label->text = "LEVEL " + std::to_string(static_cast<long long>(currentLevel) + 1);

    game.bounds = level.bounds;
    // Crowds and neutrals start at least half a unit inside the arena's size.
    const float spawnBounds = level.bounds - 0.5f;

    // The player's crowd is placed first, so it becomes the first crowd and gets id 0.
    const ObjectRef player = Spawn(game.parents, kPlayerLeader, {.position = level.playerStartPos});
    if (!player.IsNull()) {
        const auto unitType = static_cast<std::size_t>(level.playerStartUnitType);
        for (int i = 0; i < level.playerUnitsCount; ++i)
            Spawn(game.units, unitType,
                  {.parent = player, .position = level.playerStartPos, .rotation = OwnRotation(game.units, unitType)});
    }

    if (level.randomEnemyCount) {
        const int crowds = _engine->random.Range(level.enemyCountMin, level.enemyCountMax);
        for (int i = 0; i < crowds; ++i) PlaceRivalCrowd(game, level, _engine->random.Range(0, 3), spawnBounds);
    } else {
        for (std::size_t type = 0; type < level.enemyCount.size(); ++type)
            for (int i = 0; i < level.enemyCount[type]; ++i)
                PlaceRivalCrowd(game, level, static_cast<int>(type), spawnBounds);
    }

    if (level.neutralsCount > 0) {
        // Neutrals start in the central square, within reach of the player's first moves.
        const float r = level.closeToPlayerCof * spawnBounds;
        const ObjectRef parent = NeutralsParent(game);
        const Platform::Quat rotation = OwnRotation(game.units, kNeutralUnit);
        for (int i = 0; i < level.neutralsCount; ++i) {
            const float x = _engine->random.Range(-r, r);
            const float z = _engine->random.Range(-r, r);
            Spawn(game.units, kNeutralUnit, {.parent = parent, .position = Vec3(x, 0, z), .rotation = rotation});
        }
    }

    PlaceEnvironment(game, level);
}

void LevelInitSystem::PlaceRivalCrowd(const GameSetupComponent& game, const LevelControllerComponent& level,
                                      int unitType, float spawnBounds) {
    const auto type = static_cast<std::size_t>(unitType);
    const Vec3 position = RandomPosOutsideCenter(spawnBounds);
    const ObjectRef leader =
        Spawn(game.parents, type, {.position = position, .rotation = OwnRotation(game.parents, type)});
    if (leader.IsNull()) return;
    const Vec3 at = _engine->scene.WorldPosition(leader);
    const Platform::Quat rotation = OwnRotation(game.units, type);
    // The bound is drawn again before every unit, which makes small crowds more
    // likely than one draw of the size would.
    for (int k = 0; k < _engine->random.Range(level.enemyUnitsMin, level.enemyUnitsMax); ++k)
        Spawn(game.units, type, {.parent = leader, .position = at, .rotation = rotation});
}

void LevelInitSystem::PlaceEnvironment(GameSetupComponent& game, const LevelControllerComponent& level) {
    Platform::Scene& scene = _engine->scene;
    const std::size_t variant = game.isNewbie ? 0 : 1;
    if (variant < game.environmentVariant.size() && scene.Exists(game.environmentVariant[variant]))
        scene.SetActive(game.environmentVariant[variant], true);
    if (!game.isNewbie) return;

    game.platformSpawnPoints = game.platformSpawnNewbiePoints;
    std::size_t point = 0;
    for (std::size_t i = 0; i < level.platformsCount.size(); ++i) {
        const Platform::Quat rotation = OwnRotation(game.platformObjects, i);
        for (int copy = 0; copy < level.platformsCount[i]; ++copy, ++point) {
            if (point >= game.platformSpawnPoints.size()) return;
            Spawn(game.platformObjects, i, {.position = game.platformSpawnPoints[point], .rotation = rotation});
        }
    }
}

Vec3 LevelInitSystem::RandomPosOutsideCenter(float spawnBounds) {
    // Quadrants 0 to 3 go round the corners: (low, low), (low, high), (high, high), (high, low).
    const int quadrant = _engine->random.Range(0, 4);
    const bool highX = quadrant >= 2;
    const bool highZ = quadrant == 1 || quadrant == 2;
    const float half = spawnBounds / 2;
    const float x = highX ? _engine->random.Range(half, spawnBounds) : _engine->random.Range(-spawnBounds, -half);
    const float z = highZ ? _engine->random.Range(half, spawnBounds) : _engine->random.Range(-spawnBounds, -half);
    return Vec3(x, 0, z);
}

ObjectRef LevelInitSystem::NeutralsParent(const GameSetupComponent& game) {
    if (kNeutralsParent >= game.parents.size()) return {};
    const TemplateRef authored = game.parents[kNeutralsParent];
    if (!_engine->scene.Exists(authored) || !_engine->scene.Get(authored.object).isTemplate) return authored.object;
    // Authored as a template: one copy in the scene, where the template puts it, holds them all.
    return _engine->Instantiate(authored, {.worldPose = false});
}

ObjectRef LevelInitSystem::Spawn(const std::vector<TemplateRef>& templates, std::size_t index,
                                 const Platform::InstantiateDesc& desc) {
    if (index >= templates.size() || !_engine->scene.Exists(templates[index])) return {};
    return _engine->Instantiate(templates[index], desc);
}

Platform::Quat LevelInitSystem::OwnRotation(const std::vector<TemplateRef>& templates, std::size_t index) const {
    if (index >= templates.size() || !_engine->scene.Exists(templates[index])) return Platform::IdentityRotation();
    return _engine->scene.WorldRotation(templates[index].object);
}

}  // namespace Ecs
