// Places a level once, while the pipeline initialises: the player's crowd, the
// rival crowds, the neutrals, the environment and the newbie platforms.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"
#include "platform/scene/Engine.h"

namespace Ecs {

class LevelInitSystem final : public Platform::IEcsSystem, public Platform::IEcsInitSystem {
public:
    Platform::EcsFilterField<Platform::Inc<LevelControllerComponent, NewObjectEvent>> levelFilter;
    Platform::EcsFilterField<Platform::Inc<GameSetupComponent>> gameFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, levelFilter, gameFilter); }
    void Init() override;

    // A ground point in one of the four corner squares of the arena square of
    // half-width spawnBounds: |x| and |z| both between spawnBounds / 2 and spawnBounds.
    Vec3 RandomPosOutsideCenter(float spawnBounds);

private:
    void PlaceLevel(GameSetupComponent& game, const LevelControllerComponent& level);
    void PlaceRivalCrowd(const GameSetupComponent& game, const LevelControllerComponent& level, int unitType,
                         float spawnBounds);
    void PlaceEnvironment(GameSetupComponent& game, const LevelControllerComponent& level);
    // The object whose transform holds this level's neutrals; none leaves them at the root.
    ObjectRef NeutralsParent(const GameSetupComponent& game);
    // The instance, or a null handle when the template is missing from the game setup.
    ObjectRef Spawn(const std::vector<TemplateRef>& templates, std::size_t index,
                    const Platform::InstantiateDesc& desc);
    Platform::Quat OwnRotation(const std::vector<TemplateRef>& templates, std::size_t index) const;
};

}  // namespace Ecs
