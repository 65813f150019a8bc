// Providers: each holds one authored value of its record and adds it to the
// entity its object becomes.
#pragma once

#include "platform/conversion/Conversion.h"
#include "game/components/Records.h"

namespace Ecs {

using Platform::Provider;

// Each class passes itself as the second template argument, so every provider has a base type of
// its own. Here, values authored in fields marked "level start" are overwritten when the level
// begins.
class GameSetupProvider : public Provider<GameSetupComponent, GameSetupProvider> {};
class LevelProvider : public Provider<LevelControllerComponent, LevelProvider> {};
class UnitParentProvider : public Provider<UnitParentComponent, UnitParentProvider> {};
class ColliderProvider : public Provider<ColliderComponent, ColliderProvider> {};
class PlayerTagProvider : public Provider<PlayerTag, PlayerTagProvider> {};
class EnemyTagProvider : public Provider<EnemyTag, EnemyTagProvider> {};
class UnitProvider : public Provider<UnitComponent, UnitProvider> {};
class DamageProvider : public Provider<DamageComponent, DamageProvider> {};
class HealthProvider : public Provider<HealthComponent, HealthProvider> {};
// Together with HealthProvider on the same object this makes a power-up carrier; without it, a
// recruitable neutral.
class NeutralTagProvider : public Provider<NeutralTag, NeutralTagProvider> {};
class TransformProvider : public Provider<TransformComponent, TransformProvider> {};
class ProjectileProvider : public Provider<ProjectileComponent, ProjectileProvider> {};
class FXProvider : public Provider<FXComponent, FXProvider> {};
class CameraProvider : public Provider<CameraComponent, CameraProvider> {};
class CameraParentProvider : public Provider<CameraParentComponent, CameraParentProvider> {};
// The record has no fields, so its presence on the entity is the whole message, lasting until a
// system deletes it.
class NewObjectEventProvider : public Provider<NewObjectEvent, NewObjectEventProvider> {};
// Left at its default, playerId is 0, which reports no kill.
class UnitsChangedProvider : public Provider<UnitsChangedEvent, UnitsChangedProvider> {};

}  // namespace Ecs
