// Trigger contacts between the scene's colliders, found once per fixed step, and
// the sphere sweeps game systems ask for between steps.
//
// Each Step() looks at every enabled capsule and sphere on live, active scene
// objects, finds the pairs that overlap now (strictly: surfaces that only touch
// do not count), and compares them with the pairs open after the previous step:
// exits for pairs that ended, then enters for new pairs, each list sorted by the
// pair's collider ids. A pair counts when at least one of the two is a trigger
// and they do not belong to the same owner (the nearest ancestor-or-self that
// carries a rigid body, else the object itself): a crowd's own body never
// touches its own trigger.
//
// Receivers of a contact between colliders A and B: A's object and, if it is a
// different object, A's owning body, each told other = B's object; the same for
// B. The list of receivers and the other party's tag and layer are fixed when
// the contact opens, so every enter is answered by an exit to the same
// receivers describing the other party the same way, even if it has since been
// re-tagged, moved under another body or destroyed (a receiver that no longer
// exists is skipped). Contacts of this step are delivered from a snapshot taken
// before the first callback, so callbacks may create, destroy, move, enable or
// disable anything; the changes are seen by the next step.
//
// The colliders are kept in a registry rather than looked for over the whole
// scene: a new object is looked at once, at the first pass after it was made
// (a fixed step, or a cast's look-up of a layer), and joins the registry if it
// carries a capsule or a sphere then, enabled or not; the registry drops
// objects once they are gone. Whether a collider is enabled, its object
// active, its owner, placement, tag and layer are read at each pass, so none
// of these needs announcing; an object that gains a collider part after its
// first pass must be (Engine::NoteNewParts). ColliderSearch::EveryObject
// walks the whole scene at every pass instead: the reference the registry must
// match.
//
// Use: nothing to set up: the engine makes one Physics, steps it from the first
// fixed-step hook and delivers its contacts to behaviours (OnTriggerEnter and
// OnTriggerExit); game code reaches it through engine.physics() for
// SphereCastAll. Not here: forces, velocities or resolving overlaps: the game
// moves everything itself.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "platform/Math.h"
#include "platform/physics/ContactGeometry.h"
#include "platform/physics/UniformGrid.h"
#include "platform/scene/Interned.h"

namespace Platform {

class Engine;

enum class ColliderKind : std::uint8_t { Capsule, Sphere };

// Names one collider: creation serials are never reused, so an id keeps naming
// the same collider after its object is gone.
struct ColliderId {
    std::uint64_t serial = 0;  // creation serial of the object carrying it
    ColliderKind kind = ColliderKind::Capsule;

    auto operator<=>(const ColliderId&) const = default;
};

struct ContactSide {
    ColliderId collider;
    ObjectRef object;  // carries the collider
    ObjectRef body;    // the owning body when it is another object; else none
    std::string tag;   // of object, when the contact opened
    std::string layer;
};

// A pair in contact, as it stood when it opened; first.collider < second.collider.
struct Contact {
    ContactSide first;
    ContactSide second;
};

struct Hit {
    ObjectRef object;
    Vec3 point{0, 0, 0};  // on the collider's surface, where the swept sphere first touches it
    float distance = 0;   // how far the sphere travelled before touching; 0 if it started in contact
};

enum class BroadPhase : std::uint8_t {
    Grid,
    AllPairs,  // every pair through the exact test: the reference the grid must match
};

enum class ColliderSearch : std::uint8_t {
    Registry,
    EveryObject,  // every object of the scene at every pass: the reference the registry must match
};

class Physics {
public:
    explicit Physics(Engine& engine, BroadPhase broadPhase = BroadPhase::Grid);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // One fixed step of contacts. Not to be called from a contact callback.
    void Step();

    // Every enabled collider, trigger or not, on an active object of `layer`
    // that a sphere of `radius` moved from origin along direction for
    // `distance` touches, at the scene's current positions; one hit per
    // collider, in creation order (capsule before sphere on one object).
    // A zero direction or distance tests the sphere where it stands.
    // Which objects are on a layer is looked up once per frame, and again after
    // objects are created: an object moved onto the layer in mid-frame is
    // found from the next frame on (one moved off it is left out at once).
    std::vector<Hit> SphereCastAll(Vec3 origin, float radius, Vec3 direction, float distance, const std::string& layer);

    // The contacts open after the last step, in delivery order.
    const std::vector<Contact>& OpenContacts() const { return open_; }

    // The object's colliders are looked at again at the next pass, in case it
    // gained one since it was first looked at (Engine::NoteNewParts calls this).
    void Watch(ObjectRef object);

    BroadPhase broadPhase;
    ColliderSearch colliderSearch = ColliderSearch::Registry;

private:
    friend class LayerCasts;

    struct Tracked {
        std::uint64_t serial;
        ObjectRef object;
    };
    struct Collider {
        ColliderId id;
        ObjectRef object;
        ObjectRef body;       // the owning body when it is another object; else none
        std::uint64_t owner;  // serial of the owning body, or of the object itself
        bool isTrigger;
        WorldShape shape;
    };

    // Where an object stands in this pass (one Step or one cast), found once
    // for all the colliders below it.
    struct Placement {
        std::uint32_t object = 0;  // the object's index
        Mat4 world{1.0f};
        Vec3 scale{1, 1, 1};  // lossy world scale
        ObjectRef body;       // nearest ancestor-or-self with a rigid body
        bool active = false;
        bool destroyed = false;  // it or an ancestor awaits destruction
    };

    struct LayerMembers {
        std::string layer;
        InternedLayer interned;  // the same layer, compared with an object's as a number
        std::uint64_t frame = 0;
        std::uint64_t version = 0;
        std::vector<Tracked> members;  // by serial
    };

    // The swept ball of a cast: from origin to end, travelling `travel`.
    struct Sweep {
        WorldShape shape;
        float travel = 0;
    };
    static Sweep SweepOf(Vec3 origin, float radius, Vec3 direction, float distance);
    // Starts a pass: placements are found again.
    void NewPass() { ++pass_; }
    // The live colliders of a cast's member (none unless it still exists on
    // `layer`), capsule first, as they stand in this pass; how many.
    int CastShapes(ObjectRef ref, const InternedLayer& layer, WorldShape (&out)[2]);
    // One hit on the shape a cast's sweep overlaps.
    static Hit HitOn(const Sweep& sweep, ObjectRef object, const WorldShape& shape);

    void Track(ObjectRef object);
    // Sorts the announced objects by serial, without repeats or those already registered.
    void TidyFresh();
    // Registers the announced objects that carry a collider and forgets the
    // others; Gather drops the registered objects that are gone.
    void Absorb();
    bool CarriesCollider(ObjectRef object) const;
    const std::vector<Tracked>& MembersOf(const std::string& layer);
    const Placement& PlacementOf(ObjectRef ref);
    // fn(kind, isTrigger, body, shape) for each collider of the object in play, capsule first.
    template <class Fn>
    void ForEachLiveCollider(ObjectRef ref, Fn&& fn);
    void Gather();
    void GatherObject(std::uint64_t serial, ObjectRef ref);
    ContactSide SideOf(const Collider& c) const;
    void FindOverlaps();
    bool Counts(const Collider& x, const Collider& y) const;

    Engine& engine_;
    int listenerId_ = 0;
    std::vector<Tracked> registry_;      // the objects that carried a collider when looked at, by serial
    std::vector<Tracked> fresh_;         // made or announced since, not yet looked at
    std::uint64_t trackedVersion_ = 0;   // bumped when an object is announced
    std::vector<LayerMembers> layers_;   // the casts' layers, a handful
    std::vector<Placement> placements_;  // this pass's, in the order they were made
    // This pass's placements by object index, found by the index's hash, at
    // most half full. A few thousand colliders and what is above them in a
    // scene of hundreds of thousands of objects: a table as long as the scene
    // would cost 4 bytes an object. An entry of an earlier pass reads as
    // empty, so a new pass (a cast makes one) clears nothing.
    struct PlacedSlot {
        std::uint32_t placement = 0;  // its place in placements_, plus one
        std::uint32_t tag = 0;        // placedTag_ of the pass that wrote it; 0: never written
    };
    std::vector<PlacedSlot> placedSlots_;
    int placedBits_ = 0;            // placedSlots_ holds 1 << placedBits_
    std::uint32_t placedTag_ = 0;   // this pass's, never 0
    std::uint64_t placedPass_ = 0;  // the pass placements_ holds
    // Where the index is in placedSlots_, or the free slot where it would go.
    std::size_t PlacedSlotOf(std::uint32_t index) const;
    std::uint64_t pass_ = 0;
    std::vector<Collider> colliders_;    // this step's, sorted by id
    std::vector<const void*> boxAhead_;  // by registry place: where its collider's box was last step
    std::vector<Aabb> boxes_;
    std::vector<std::uint8_t> triggers_;
    std::vector<UniformGrid::Pair> candidates_;
    std::vector<UniformGrid::Pair> overlaps_;
    std::vector<Contact> open_;
    UniformGrid grid_;
    bool stepping_ = false;
};

}  // namespace Platform
