// Keeps the HUD current: each crowd's floating name label (name and unit
// count, in the crowd's colour, above the crowd on screen), the leaderboard of
// the five largest crowds, and the player's kill counter.
#pragma once

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class UISystem final : public Platform::IEcsSystem, public Platform::IEcsInitSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<TextComponent, UnitParentComponent>> textFilter;
    Platform::EcsFilterField<Platform::Inc<PlayerKillEvent>> eventFilter;
    Platform::EcsFilterField<Platform::Inc<GameSetupComponent>> gameFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    Platform::CameraRef _cam;
    Vec3 offset{0, 110, 0};   // screen pixels from the crowd's point to its label
    Vec2 boardOffset{0, 70};  // step from one leaderboard row to the next
    TextLabelRef killedText;

    static constexpr int kBoardRows = 5;
    static constexpr Vec3 kFirstRow{300, -120, 0};

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, textFilter, eventFilter, gameFilter); }
    void Init() override;
    void Run() override;

    // How far the label comes down towards the crowd as it grows, in pixels.
    static float Lift(int unitsCount);
};

}  // namespace Ecs
