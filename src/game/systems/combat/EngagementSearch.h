// One frame of engagement detection on flat data: each unit's target (the
// first enemy unit in order within its reach, else the first carrier in order
// within it) and what each projectile reached (the first enemy unit in order
// within its hit radius, else the first carrier in order). Every answer equals
// that of walking the lists in order; grids only spare the distant pairs.
#pragma once

#include <cstdint>
#include <vector>

#include "game/systems/combat/EngagementGrid.h"
#include "platform/Math.h"

namespace Ecs {

// Everything the search reads, each list in its filter's iteration order.
// A position that is not finite (a unit whose object is gone) is in no reach
// and reaches nothing.
struct EngagementFrame {
    std::vector<Platform::Vec3> unitPositions;  // world positions
    std::vector<int> unitPlayerIds;
    std::vector<float> unitReaches;  // world units
    std::vector<Platform::Vec3> carrierPositions;
    std::vector<Platform::Vec3> projectilePositions;
    std::vector<int> projectilePlayerIds;  // the firing crowd
    std::vector<float> projectileRadii;    // hit radius, world units

    void Clear();
};

struct EngagementTarget {
    enum class Kind : std::uint8_t { None, Unit, Carrier };
    Kind kind = Kind::None;
    std::uint32_t index = 0;  // into the frame's units or carriers, by kind
    float distance = 0;       // world units
    bool operator==(const EngagementTarget&) const = default;
};

// The carrier is looked for only when no unit was reached: a projectile's
// impact is marked once, and a unit marks it before any carrier does.
struct EngagementImpact {
    static constexpr std::uint32_t kNone = EngagementGrid::kNone;
    std::uint32_t unit = kNone;     // first enemy unit in order within the hit radius
    std::uint32_t carrier = kNone;  // first carrier in order within it, when no unit is
    bool operator==(const EngagementImpact&) const = default;
};

struct EngagementResult {
    std::vector<EngagementTarget> targets;  // one per unit
    std::vector<EngagementImpact> impacts;  // one per projectile
};

class EngagementSearch {
public:
    // Edge of the unit grid's cells, world units; 0 chooses it from the reaches.
    float cellSize = 0;

    void Find(const EngagementFrame& frame, EngagementResult& result);

private:
    // Below this many, a run's units are searched one by one without a first look.
    static constexpr std::size_t kShortestRunToLookAt = 4;
    // A first look over more cells than this costs more than it may save.
    static constexpr std::uint32_t kMostCellsToLookAt = 64;

    float ChooseCellSize(const EngagementFrame& frame) const;
    // False proves that no unit of frame.units[begin, end), all of one crowd,
    // has an enemy within its reach.
    bool RunMayMeetEnemy(const EngagementFrame& frame, std::size_t begin, std::size_t end) const;

    // Kept between frames only so that their storage is reused.
    EngagementGrid units_;
    EngagementGrid carriers_;
    std::vector<std::uint8_t> seeks_;  // per unit: 1 when its enemies are looked for cell by cell
};

}  // namespace Ecs
