// Turns every recruit, won from a neutral or as a kill reward, into a new unit
// of its crowd, standing as the leader's last child so it takes the highest slot
// of the ring.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ecs/EcsSystems.h"
#include "game/components/Records.h"

namespace Ecs {

class UnitAddSystem final : public Platform::IEcsSystem, public Platform::IEcsRunSystem {
public:
    Platform::EcsFilterField<Platform::Inc<UnitAddedEvent>> unitAddedFilter;
    Platform::EcsFilterField<Platform::Inc<UnitParentComponent>> unitParentFilter;
    Platform::EcsFilterField<Platform::Inc<GameSetupComponent>> gameFilter;
    Platform::EcsWorld* _world = nullptr;
    Platform::Engine* _engine = nullptr;

    void Bind(Platform::EcsBinder& b) override { b(_world, _engine, unitAddedFilter, unitParentFilter, gameFilter); }
    void Run() override;

private:
    struct CrowdOfId {
        int playerId;
        std::uint32_t order;  // in unitParentFilter
        Entity crowd;
    };

    void AddUnitTo(Entity crowd, const GameSetupComponent& game);
    // Every crowd, by id and then in filter order, into crowdsById_.
    void ListCrowdsById();
    float RecruitPitch();

    std::vector<CrowdOfId> crowdsById_;  // kept between runs only so that its storage is reused

    // The player's recruits in quick succession are heard rising; sound only, never a record.
    int recruitStreak = 0;          // semitones above the first recruit of the run
    double lastRecruitTime = -1e9;  // game seconds
};

}  // namespace Ecs
