// A fixture for the power-up carriers on the shared test world: a game setup
// holding carrier and pick-up templates, an optional player crowd leader, and
// the two carrier systems in the pipeline.
#pragma once

#include "support/Near.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/components/Records.h"
#include "game/systems/powerups/NeutralPowerupSpawnSystem.h"
#include "game/systems/powerups/PowerupMobDeathSystem.h"
#include "support/TestWorld.h"

namespace CarrierTest {

using Platform::Entity;
using Platform::ObjectRef;
using Platform::TemplateRef;
using Platform::Vec3;

// A power of two, so that timer sums are exact.
constexpr float kFrame = 1.0f / 64;

// Every template is rotated, so a test can tell the template's own rotation from an upright copy.
Platform::Quat TemplateRotation();

struct Carrier {
    Entity entity;
    ObjectRef object, body;
};

class CarrierWorld : public TestSupport::TestWorld {
public:
    explicit CarrierWorld(std::uint64_t seed = 7);

    Ecs::GameSetupComponent& Setup() { return world.Get<Ecs::GameSetupComponent>(setup); }
    // The player's crowd leader, as set-up leaves it.
    Entity AddPlayer(Vec3 at);
    // A carrier as the conversion makes it from a carrier template.
    Carrier AddCarrier(Vec3 at);

    // Scene roots made from carrier or pick-up templates, in creation order.
    std::vector<ObjectRef> Carriers() const { return RootsNamed(carrierNames); }
    std::vector<ObjectRef> Pickups() const { return RootsNamed(pickupNames); }

    Ecs::NeutralPowerupSpawnSystem& spawn;
    Ecs::PowerupMobDeathSystem& death;
    Entity setup;
    std::vector<std::string> carrierNames{"CarrierA", "CarrierB", "CarrierC"};
    std::vector<std::string> pickupNames{"PickupSpeed", "PickupShield", "PickupDamage", "PickupChange"};
};

// Near equality of vectors, with both printed when they differ.
using TestSupport::Near;

}  // namespace CarrierTest
