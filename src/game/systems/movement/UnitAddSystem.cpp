#include "game/systems/movement/UnitAddSystem.h"

#include <algorithm>
#include <cmath>

#include "game/behaviours/UnitController.h"
#include "game/frame/GameSounds.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

constexpr float kPlusOneHeight = 0.5f;  // world units above the leader, clear of the units' heads
// A run of recruits each this soon after the last climbs a semitone a recruit,
// up to an octave: running through a field of neutrals is heard as a rising
// scale, one straggler after a pause starts again from the bottom. Recruits of
// one frame (a neutral and a kill's reward) sound together at one pitch: a
// semitone apart at once would grate.
constexpr double kStreakGap = 0.75;  // game seconds: a recruit a beat at 80 a minute still climbs
constexpr int kStreakTop = 12;       // semitones

}  // namespace

void UnitAddSystem::Run() {
    const Entity game = gameFilter.First();
    if (game.IsNull()) return;
    const GameSetupComponent& setup = _world->Get<GameSetupComponent>(game);

    if (unitAddedFilter.Empty()) return;
    ListCrowdsById();
    for (Entity recruit : unitAddedFilter) {
        const int playerId = _world->Get<UnitAddedEvent>(recruit).playerId;
        // Every crowd with the id gains, not only the first, in filter order:
        // while a unit-type change replaces a crowd, the old and the new leader share it.
        const auto same =
            std::equal_range(crowdsById_.begin(), crowdsById_.end(), CrowdOfId{playerId, 0, {}},
                             [](const CrowdOfId& a, const CrowdOfId& b) { return a.playerId < b.playerId; });
        for (auto c = same.first; c != same.second; ++c) AddUnitTo(c->crowd, setup);
        // A recruit whose crowd was eliminated in the meantime is simply lost.
        _world->Del<UnitAddedEvent>(recruit);
    }
}

void UnitAddSystem::ListCrowdsById() {
    // Adding units changes no crowd's id and no crowd's membership of the filter.
    crowdsById_.clear();
    std::uint32_t order = 0;
    for (Entity crowd : unitParentFilter)
        crowdsById_.push_back({_world->Get<UnitParentComponent>(crowd).playerId, order++, crowd});
    std::sort(crowdsById_.begin(), crowdsById_.end(), [](const CrowdOfId& a, const CrowdOfId& b) {
        return a.playerId != b.playerId ? a.playerId < b.playerId : a.order < b.order;
    });
}

void UnitAddSystem::AddUnitTo(Entity crowd, const GameSetupComponent& game) {
    Platform::Scene& scene = _engine->scene;
    const UnitParentComponent& parent = _world->Get<UnitParentComponent>(crowd);
    const ObjectRef leader = parent.transform.object;
    const auto type = static_cast<std::size_t>(parent.unitType);
    if (!scene.Exists(leader) || parent.unitType < 0 || type >= game.units.size() || !scene.Exists(game.units[type]))
        return;

    // The template's own local placement under the leader; the layout of this
    // same run moves it onto the ring.
    const ObjectRef unit = _engine->Instantiate(game.units[type], {.parent = leader, .worldPose = false});
    _engine->telemetry.Add("recruits");

    if (_world->Has<PlayerTag>(crowd)) {
        // A player who switched vibration off still feels the device's plain buzz.
        _engine->haptics().Play(game.vibration >= 1 ? Platform::HapticPattern::Selection
                                                    : Platform::HapticPattern::Vibrate);
        Sounds::PlayAt(*_engine, Sounds::kRecruit, scene.WorldPosition(leader), true, RecruitPitch());
        if (scene.Exists(game.plusOneFXTemplate))
            _engine->Instantiate(game.plusOneFXTemplate,
                                 {.position = scene.WorldPosition(leader) + Vec3(0, kPlusOneHeight, 0)});
    }

    // Laid out again by the formation systems later in this run.
    _world->Get<UnitsChangedEvent>(crowd);

    // The unit's entity does not exist before the next run's conversion; its
    // behaviour carries the crowd until then, and the unit's set-up links it.
    if (auto* controller = _engine->GetBehaviour<UnitController>(unit)) controller->_parentEntity = crowd;
}

float UnitAddSystem::RecruitPitch() {
    const double now = _engine->time.time;
    if (now - lastRecruitTime > kStreakGap)
        recruitStreak = 0;
    else if (now > lastRecruitTime)
        recruitStreak = std::min(recruitStreak + 1, kStreakTop);
    lastRecruitTime = now;
    return std::exp2(static_cast<float>(recruitStreak) / 12.0f);
}

}  // namespace Ecs
