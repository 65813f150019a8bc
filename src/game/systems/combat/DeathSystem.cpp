#include "game/systems/combat/DeathSystem.h"

#include "game/behaviours/UnitController.h"
#include "game/frame/GameSounds.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

constexpr int kRewardDraws = 10;  // the reward draw is an integer in 0..9
constexpr int kFirstReward = 5;   // draws of 5 or more reward the killer: 5 chances in 10

}  // namespace

void DeathSystem::Run() {
    Platform::Scene& scene = _engine->scene;
    for (Entity unit : deathFilter) {
        const UnitComponent& c = _world->Get<UnitComponent>(unit);
        const DeathEvent death = _world->Get<DeathEvent>(unit);
        // Without its leader the unit still dies; only the crowd's bookkeeping is skipped.
        const bool hasLeader = _world->IsAlive(c.parentEntity);
        if (!hasLeader) _engine->log().Write("Parent Entity NOT ALIVE! DeathSystem - 22");

        // The crowd is recounted from the leader's children on the next run, and
        // if this was its last unit, the killer named here is credited.
        if (hasLeader) _world->Get<UnitsChangedEvent>(c.parentEntity).playerId = death.playerId;
        // The body stays where it fell while the crowd moves on, still in its crowd's colour.
        if (scene.Exists(c.sceneObject)) {
            Sounds::PlayAt(*_engine, Sounds::kDeath, scene.WorldPosition(c.sceneObject),
                           c.playerId == Sounds::kHumanPlayerId || death.playerId == Sounds::kHumanPlayerId);
            for (ObjectRef at = c.sceneObject; !at.IsNull() && !scene.Get(c.sceneObject).tint(); at = scene.Parent(at))
                if (scene.Get(at).tint()) scene.Get(c.sceneObject).Add(*scene.Get(at).tint());
            scene.Detach(c.sceneObject);
        }
        if (auto* controller = _engine->Resolve<UnitController>(c.unitController)) controller->Die(death.range);

        if (_engine->random.Range(0, kRewardDraws) >= kFirstReward) {
            _world->Get<UnitAddedEvent>(_world->NewEntity()).playerId = death.playerId;
            _engine->telemetry.Add("rewards");
        }
        if (hasLeader)
            if (auto* crowd = _world->TryGet<UnitParentComponent>(c.parentEntity)) std::erase(crowd->entities, unit);
        _engine->telemetry.Add("deaths");
        // From the next frame on no system sees the unit; its object lives on until its death has played.
        _world->Destroy(unit);
    }
}

}  // namespace Ecs
