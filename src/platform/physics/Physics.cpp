#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "platform/scene/ClearList.h"
#include "platform/scene/Engine.h"

namespace Platform {

namespace {

bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFinite(const WorldShape& s) { return IsFinite(s.a) && IsFinite(s.b) && std::isfinite(s.radius); }

// `scale` is the absolute world scale. The capsule's axis is the object's world
// up as the full matrix maps it, so mirrored and rotated parents carry it along.
WorldShape CapsuleShape(const CapsuleCollider& c, const Mat4& world, Vec3 scale) {
    const Vec3 centre(world * glm::vec4(c.center, 1.0f));
    const Vec3 up(world[1]);
    const float upLength = glm::length(up);
    const Vec3 axis = upLength > 0 ? up / upLength : Vec3(0, 1, 0);
    const float half = std::max(0.0f, 0.5f * c.height - c.radius) * scale.y;
    const float radius = std::max(0.0f, c.radius * std::max(scale.x, scale.z));
    return WorldShape{centre - axis * half, centre + axis * half, radius};
}

WorldShape SphereShape(const SphereCollider& s, const Mat4& world, Vec3 scale) {
    const Vec3 centre(world * glm::vec4(s.center, 1.0f));
    const float radius = std::max(0.0f, s.radius * std::max({scale.x, scale.y, scale.z}));
    return WorldShape{centre, centre, radius};
}

bool SameColliders(const Contact& c, const ColliderId& a, const ColliderId& b) {
    return c.first.collider == a && c.second.collider == b;
}

}  // namespace

Physics::Physics(Engine& engine, BroadPhase broadPhase) : broadPhase(broadPhase), engine_(engine) {
    for (ObjectRef ref : engine_.scene.Objects())
        if (!engine_.scene.Get(ref).isTemplate) Track(ref);
    listenerId_ = engine_.AddCreationListener([this](ObjectRef ref) { Track(ref); });
}

Physics::~Physics() { engine_.RemoveCreationListener(listenerId_); }

void Physics::Track(ObjectRef object) {
    fresh_.push_back(Tracked{engine_.scene.Get(object).serial, object});
    ++trackedVersion_;
}

void Physics::Watch(ObjectRef object) {
    if (engine_.scene.Exists(object) && !engine_.scene.Get(object).isTemplate) Track(object);
}

bool Physics::CarriesCollider(ObjectRef object) const {
    const Scene& scene = engine_.scene;
    return scene.Exists(object) && (scene.Get(object).capsule() || scene.Get(object).sphere());
}

void Physics::TidyFresh() {
    const auto bySerial = [](const Tracked& p, const Tracked& q) { return p.serial < q.serial; };
    // A creation listener that creates objects can announce a newer object
    // before older ones of the same copy.
    if (!std::is_sorted(fresh_.begin(), fresh_.end(), bySerial)) std::sort(fresh_.begin(), fresh_.end(), bySerial);
    fresh_.erase(std::unique(fresh_.begin(), fresh_.end(),
                             [](const Tracked& p, const Tracked& q) { return p.serial == q.serial; }),
                 fresh_.end());
    // Only an object announced again can be registered already.
    if (!fresh_.empty() && !registry_.empty() && fresh_.front().serial <= registry_.back().serial)
        std::erase_if(fresh_, [&](const Tracked& t) {
            return std::binary_search(registry_.begin(), registry_.end(), t, bySerial);
        });
}

void Physics::Absorb() {
    if (fresh_.empty()) return;
    TidyFresh();
    const auto old = static_cast<std::ptrdiff_t>(registry_.size());
    for (const Tracked& t : fresh_)
        if (CarriesCollider(t.object)) registry_.push_back(t);
    ClearList(fresh_);
    const auto bySerial = [](const Tracked& p, const Tracked& q) { return p.serial < q.serial; };
    std::inplace_merge(registry_.begin(), registry_.begin() + old, registry_.end(), bySerial);
}

const std::vector<Physics::Tracked>& Physics::MembersOf(const std::string& layer) {
    auto it = std::find_if(layers_.begin(), layers_.end(), [&](const LayerMembers& l) { return l.layer == layer; });
    if (it == layers_.end()) {
        layers_.push_back(LayerMembers{layer, InternedLayer(layer), 0, 0, {}});
        it = layers_.end() - 1;
    } else if (it->frame == engine_.time.frameCount + 1 && it->version == trackedVersion_) {
        return it->members;
    }
    // Every cast of a frame would otherwise walk every collider of the scene.
    // The announced objects are not looked at for good here: a part may still
    // be given to one before the next fixed step.
    const Scene& scene = engine_.scene;
    it->members.clear();
    const InternedLayer wanted = it->interned;
    const auto onLayer = [&](const Tracked& t) {
        return scene.Exists(t.object) && scene.Get(t.object).layer == wanted;
    };
    if (colliderSearch == ColliderSearch::EveryObject) {
        ClearList(fresh_);
        for (ObjectRef ref : scene.Objects())
            if (!scene.Get(ref).isTemplate && scene.Get(ref).layer == wanted)
                it->members.push_back(Tracked{scene.Get(ref).serial, ref});
    } else {
        TidyFresh();
        for (const Tracked& t : registry_)
            if (onLayer(t)) it->members.push_back(t);
        const auto registered = static_cast<std::ptrdiff_t>(it->members.size());
        for (const Tracked& t : fresh_)
            if (onLayer(t) && CarriesCollider(t.object)) it->members.push_back(t);
        std::inplace_merge(it->members.begin(), it->members.begin() + registered, it->members.end(),
                           [](const Tracked& p, const Tracked& q) { return p.serial < q.serial; });
    }
    it->frame = engine_.time.frameCount + 1;  // 0 stays "never built"
    it->version = trackedVersion_;
    return it->members;
}

const Physics::Placement& Physics::PlacementOf(ObjectRef ref) {
    // Only colliders and what is above them are placed, and found again by
    // their index's hash: nothing is kept per object of the scene.
    if (placedPass_ != pass_) {
        placements_.clear();
        placedPass_ = pass_;
        if (++placedTag_ == 0) {
            // Once in four billion passes: the oldest entries would read as this pass's.
            std::fill(placedSlots_.begin(), placedSlots_.end(), PlacedSlot{});
            placedTag_ = 1;
        }
    }
    if (placedSlots_.empty()) {
        placedBits_ = 4;  // grown as it fills: every scene of more than a handful of colliders grows it
        placedSlots_.assign(std::size_t{1} << placedBits_, PlacedSlot{});
    }
    if (const PlacedSlot& slot = placedSlots_[PlacedSlotOf(ref.index)]; slot.tag == placedTag_)
        return placements_[slot.placement - 1];
    const Scene& scene = engine_.scene;
    const SceneObject& o = scene.Get(ref);
    // The same products, in the same order, as Scene::WorldMatrix and
    // LossyScale, shared by every collider under one parent.
    Placement p;
    const Mat4 local = scene.LocalMatrix(ref);
    if (o.parent.IsNull()) {
        p.world = local;
        p.scale = o.localScale;
        p.active = o.activeSelf;
        p.destroyed = o.destroyQueued;
    } else {
        const Placement& up = PlacementOf(o.parent);
        p.world = up.world * local;
        p.scale = up.scale * o.localScale;
        p.active = up.active && o.activeSelf;
        p.destroyed = up.destroyed || o.destroyQueued;
        p.body = up.body;
    }
    if (o.body()) p.body = ref;
    // What a caller got from the call above is read by now: the push may move it.
    p.object = ref.index;
    placements_.push_back(p);
    if (2 * placements_.size() > placedSlots_.size()) {
        ++placedBits_;
        placedSlots_.assign(std::size_t{1} << placedBits_, PlacedSlot{});
        for (std::size_t i = 0; i < placements_.size(); ++i)
            placedSlots_[PlacedSlotOf(placements_[i].object)] = {static_cast<std::uint32_t>(i + 1), placedTag_};
    } else {
        placedSlots_[PlacedSlotOf(ref.index)] = {static_cast<std::uint32_t>(placements_.size()), placedTag_};
    }
    return placements_.back();
}

std::size_t Physics::PlacedSlotOf(std::uint32_t index) const {
    const std::size_t mask = placedSlots_.size() - 1;
    // Fibonacci hashing spreads the indices of one crowd, made one after another.
    std::size_t at = (index * 0x9E3779B1u) >> (32 - placedBits_);
    while (placedSlots_[at].tag == placedTag_ && placements_[placedSlots_[at].placement - 1].object != index)
        at = (at + 1) & mask;
    return at;
}

template <class Fn>
void Physics::ForEachLiveCollider(ObjectRef ref, Fn&& fn) {
    const SceneObject& o = engine_.scene.Get(ref);
    const bool capsule = o.capsule() && o.capsule()->enabled;
    const bool sphere = o.sphere() && o.sphere()->enabled;
    if (!capsule && !sphere) return;
    const Placement& at = PlacementOf(ref);
    // Destruction waits for the end of the frame, but a destroyed object (or
    // one under it) is out of play at once: a later step of the same frame
    // must not touch it.
    if (!at.active || at.destroyed) return;
    const Vec3 scale = glm::abs(at.scale);
    if (capsule) {
        WorldShape shape = CapsuleShape(*o.capsule(), at.world, scale);
        if (IsFinite(shape)) fn(ColliderKind::Capsule, o.capsule()->isTrigger, at.body, shape);
    }
    if (sphere) {
        WorldShape shape = SphereShape(*o.sphere(), at.world, scale);
        if (IsFinite(shape)) fn(ColliderKind::Sphere, o.sphere()->isTrigger, at.body, shape);
    }
}

void Physics::GatherObject(std::uint64_t serial, ObjectRef ref) {
    ForEachLiveCollider(ref, [&](ColliderKind kind, bool isTrigger, ObjectRef body, const WorldShape& shape) {
        colliders_.push_back(Collider{ColliderId{serial, kind}, ref, body == ref ? ObjectRef{} : body,
                                      body.IsNull() ? serial : engine_.scene.Get(body).serial, isTrigger, shape});
    });
}

void Physics::Gather() {
    ++pass_;
    colliders_.clear();
    const Scene& scene = engine_.scene;
    if (colliderSearch == ColliderSearch::EveryObject) {
        ClearList(fresh_);
        for (ObjectRef ref : scene.Objects())
            if (!scene.Get(ref).isTemplate) GatherObject(scene.Get(ref).serial, ref);
        return;
    }
    Absorb();
    // The registered objects lie apart in memory, and each collider's shape
    // sits in a box of its own: the objects are asked for some colliders
    // ahead, and the boxes, whose addresses the last step noted, half as far.
    constexpr std::size_t kAhead = 8;
    const std::size_t count = registry_.size();
    boxAhead_.resize(count, nullptr);
    // The objects that are gone leave the registry in the same pass, in place.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 2 * kAhead < count)
            if (const char* next = reinterpret_cast<const char*>(scene.Slot(registry_[i + 2 * kAhead].object.index)))
                for (std::size_t at = 0; at < sizeof(SceneObject); at += 64) __builtin_prefetch(next + at);
        if (i + kAhead < count && boxAhead_[i + kAhead]) __builtin_prefetch(boxAhead_[i + kAhead]);
        const Tracked t = registry_[i];
        if (!scene.Exists(t.object)) continue;
        registry_[kept] = t;
        GatherObject(t.serial, t.object);
        // A guess for the next step: the registry may change by then, and a
        // wrong address only costs a line read for nothing.
        const SceneObject& o = scene.Get(t.object);
        boxAhead_[kept++] = o.capsule() ? static_cast<const void*>(o.capsule()) : static_cast<const void*>(o.sphere());
    }
    registry_.resize(kept);
}

ContactSide Physics::SideOf(const Collider& c) const {
    // Read as the step found it: no game code runs between the gathering and this.
    const SceneObject& o = engine_.scene.Get(c.object);
    return ContactSide{c.id, c.object, c.body, o.tag, o.layer};
}

bool Physics::Counts(const Collider& x, const Collider& y) const {
    return (x.isTrigger || y.isTrigger) && x.owner != y.owner;
}

void Physics::FindOverlaps() {
    overlaps_.clear();
    const auto count = static_cast<std::uint32_t>(colliders_.size());
    if (broadPhase == BroadPhase::AllPairs) {
        for (std::uint32_t i = 0; i < count; ++i)
            for (std::uint32_t j = i + 1; j < count; ++j)
                if (Counts(colliders_[i], colliders_[j]) && ShapesOverlap(colliders_[i].shape, colliders_[j].shape))
                    overlaps_.emplace_back(i, j);
        return;
    }
    boxes_.clear();
    triggers_.clear();
    for (const Collider& c : colliders_) {
        boxes_.push_back(BoundsOf(c.shape));
        triggers_.push_back(c.isTrigger ? 1 : 0);
    }
    grid_.FindPairs(boxes_, triggers_, candidates_);
    for (const auto& [i, j] : candidates_)
        if (Counts(colliders_[i], colliders_[j]) && ShapesOverlap(colliders_[i].shape, colliders_[j].shape))
            overlaps_.emplace_back(i, j);
}

void Physics::Step() {
    if (stepping_) throw std::logic_error("Physics::Step called from a contact callback");
    stepping_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{stepping_};

    Gather();
    FindOverlaps();

    // Both lists are sorted by (first collider, second collider): collider
    // indices follow the ids, so a merge splits them into ended, kept and new.
    std::vector<Contact> next;
    std::vector<Contact> ended;
    std::vector<Contact> started;
    next.reserve(overlaps_.size());
    std::size_t old = 0;
    for (const auto& [i, j] : overlaps_) {
        const ColliderId& a = colliders_[i].id;
        const ColliderId& b = colliders_[j].id;
        while (old < open_.size() && std::tie(open_[old].first.collider, open_[old].second.collider) < std::tie(a, b))
            ended.push_back(std::move(open_[old++]));
        if (old < open_.size() && SameColliders(open_[old], a, b)) {
            next.push_back(std::move(open_[old++]));
            continue;
        }
        Contact c{SideOf(colliders_[i]), SideOf(colliders_[j])};
        started.push_back(c);
        next.push_back(std::move(c));
    }
    while (old < open_.size()) ended.push_back(std::move(open_[old++]));
    open_ = std::move(next);

    // From here on the game runs: everything below reads only the lists above.
    auto deliver = [this](const Contact& c, void (Engine::*to)(const TriggerContact&)) {
        for (const auto& [self, other] : {std::pair{&c.first, &c.second}, std::pair{&c.second, &c.first}}) {
            (engine_.*to)(TriggerContact{self->object, other->object, other->tag, other->layer});
            if (!self->body.IsNull())
                (engine_.*to)(TriggerContact{self->body, other->object, other->tag, other->layer});
        }
    };
    for (const Contact& c : ended) deliver(c, &Engine::DeliverTriggerExit);
    for (const Contact& c : started) deliver(c, &Engine::DeliverTriggerEnter);
}

Physics::Sweep Physics::SweepOf(Vec3 origin, float radius, Vec3 direction, float distance) {
    if (!IsFinite(origin) || !IsFinite(direction) || !std::isfinite(radius) || !std::isfinite(distance) || radius < 0)
        throw std::invalid_argument("SphereCastAll needs a finite origin, direction and distance and a radius >= 0");
    const float length = glm::length(direction);
    const float travel = length > 0 ? std::max(0.0f, distance) : 0.0f;
    const Vec3 end = length > 0 ? origin + direction * (travel / length) : origin;
    return Sweep{WorldShape{origin, end, radius}, travel};
}

int Physics::CastShapes(ObjectRef ref, const InternedLayer& layer, WorldShape (&out)[2]) {
    const Scene& scene = engine_.scene;
    if (!scene.Exists(ref) || scene.Get(ref).layer != layer) return 0;
    int count = 0;
    ForEachLiveCollider(ref, [&](ColliderKind, bool, ObjectRef, const WorldShape& shape) { out[count++] = shape; });
    return count;
}

Hit Physics::HitOn(const Sweep& sweep, ObjectRef object, const WorldShape& shape) {
    const SweepContact touch = FirstContact(sweep.shape.a, sweep.shape.b, sweep.shape.radius, shape);
    return Hit{object, touch.point, touch.fraction * sweep.travel};
}

std::vector<Hit> Physics::SphereCastAll(Vec3 origin, float radius, Vec3 direction, float distance,
                                        const std::string& layer) {
    const Sweep sweep = SweepOf(origin, radius, direction, distance);
    const std::vector<Tracked>& members = MembersOf(layer);
    const InternedLayer wanted(layer);
    NewPass();
    std::vector<Hit> hits;
    WorldShape shapes[2];
    for (const Tracked& t : members) {
        const int count = CastShapes(t.object, wanted, shapes);
        for (int k = 0; k < count; ++k)
            if (ShapesOverlap(sweep.shape, shapes[k])) hits.push_back(HitOn(sweep, t.object, shapes[k]));
    }
    return hits;
}

}  // namespace Platform
